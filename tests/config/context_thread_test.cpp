// The thread that builds the built-in configuration, when it fails: the stop reports on standard
// error and the exit code. A program of its own, since it replaces the global operator new.
#include "src/shell/generated_context.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "tests/support/thread_limit.hpp"

namespace {

// When armed, the next allocation on a thread other than the arming one fails, once.
std::atomic<bool> fail_next_allocation_elsewhere = false;
std::thread::id armed_on;

void fail_next_allocation_on_another_thread() {
  armed_on = std::this_thread::get_id();
  fail_next_allocation_elsewhere.store(true, std::memory_order_release);
}

}  // namespace

// GCC takes these for the library's malloc and free and warns at every delete of a new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (fail_next_allocation_elsewhere.load(std::memory_order_acquire) && std::this_thread::get_id() != armed_on &&
      fail_next_allocation_elsewhere.exchange(false))
    throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace zek::shell {
namespace {

TEST(ContextThreadDeathTest, AThreadThatCannotStartStopsTheProgramWithTheSystemsError) {
  EXPECT_EXIT(
      {
        if (!zek::testing::limit_threads(0)) std::_Exit(2);
        build_generated_context();
      },
      ::testing::ExitedWithCode(101),
      "^thread 'main' stopped: unable to create thread with 8MiB stack: [^\n]+ \\(os error [0-9]+\\)\n$");
}

TEST(ContextThreadDeathTest, AThreadThatEndsWithoutARecordStopsTheProgram) {
  EXPECT_EXIT(
      {
        fail_next_allocation_on_another_thread();
        build_generated_context();
      },
      ::testing::ExitedWithCode(101),
      "^thread '" + std::string(kContextThreadName) +
          "' stopped: std::bad_alloc\nthread 'main' stopped: the generated context failed during creation\n$");
}

TEST(ContextThread, BuildsTheContextWhenNothingFails) {
  auto context = build_generated_context();
  EXPECT_EQ(context.package_info.version.to_string(), "0.2.0");
}

}  // namespace
}  // namespace zek::shell

// The task pool: spawned tasks run on named workers, handles join or detach, a failure ends its
// task only, and block_on runs on plain threads only.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.hpp"

namespace zek::runtime {
namespace {

using namespace std::chrono_literals;

std::string current_thread_name() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(Runtime, SpawnedTasksRunOnNamedWorkersAndJoin) {
  std::promise<std::string> seen;
  auto handle = spawn([&] { seen.set_value(current_thread_name()); });
  handle.join();
  EXPECT_TRUE(handle.is_finished());
  EXPECT_TRUE(seen.get_future().get().starts_with("zek-worker-"));
  EXPECT_FALSE(on_worker_thread());
}

TEST(Runtime, TasksRunInParallelOnAtLeastTwoWorkers) {
  // Two tasks that each wait for the other can only finish when two workers run them at once.
  std::promise<void> first_started, second_started;
  auto a = spawn([&] {
    first_started.set_value();
    second_started.get_future().wait();
  });
  auto b = spawn([&] {
    second_started.set_value();
    first_started.get_future().wait();
  });
  a.join();
  b.join();
}

TEST(Runtime, DroppingTheHandleDetachesTheTask) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> done = false;
  { auto dropped = spawn([&] { released.wait(); done = true; }); }
  EXPECT_FALSE(done);
  release.set_value();
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(2ms);
  EXPECT_TRUE(done);
}

TEST(Runtime, AnEscapingExceptionEndsOnlyItsTaskWithAReport) {
  ::testing::internal::CaptureStderr();
  int line = __LINE__ + 1;
  auto failing = spawn([] { throw std::runtime_error("the manifest went away"); });
  failing.join();
  std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(failing.is_finished());
  EXPECT_TRUE(report.starts_with("thread 'zek-worker-")) << report;
  EXPECT_NE(report.find("' panicked at " + std::string(__FILE__) + ":" + std::to_string(line) +
                        ":\nthe manifest went away\n"),
            std::string::npos)
      << report;

  // The pool goes on with the next task, on every worker.
  std::vector<JoinHandle> handles;
  std::atomic<int> ran = 0;
  for (int i = 0; i < 32; ++i) handles.push_back(spawn([&] { ++ran; }));
  for (auto& handle : handles) handle.join();
  EXPECT_EQ(ran, 32);
}

TEST(Runtime, TasksMayOwnMoveOnlyValues) {
  auto owned = std::make_unique<int>(7);
  std::promise<int> seen;
  spawn([value = std::move(owned), &seen] { seen.set_value(*value); }).join();
  EXPECT_EQ(seen.get_future().get(), 7);
}

TEST(Runtime, BlockOnRunsOnThePlainCallingThreadAndIsRefusedOnWorkers) {
  auto caller = std::this_thread::get_id();
  EXPECT_EQ(block_on([&] { return std::this_thread::get_id(); }), caller);
  EXPECT_EQ(block_on([] { return std::string("done"); }), "done");

  std::promise<std::string> outcome;
  spawn([&] {
    try {
      block_on([] { return 1; });
      outcome.set_value("ran");
    } catch (const std::logic_error&) {
      outcome.set_value("refused");
    }
  }).join();
  EXPECT_EQ(outcome.get_future().get(), "refused");

  // A plain thread of its own may block_on too, and spawn from inside.
  std::promise<bool> from_plain;
  std::thread([&] {
    from_plain.set_value(block_on([] {
      auto inner = spawn([] {});
      inner.join();
      return true;
    }));
  }).join();
  EXPECT_TRUE(from_plain.get_future().get());
}

TEST(Runtime, BlockOnCompletionWaitsForTheCompletionOnAPlainThreadOnly) {
  // Completed later from a task, as an operation that waits without a thread does.
  auto caller = std::this_thread::get_id();
  std::thread::id started_on;
  std::string value = block_on_completion<std::string>([&](Completion<std::string> done) {
    started_on = std::this_thread::get_id();
    spawn([done = std::move(done)]() mutable {
      std::this_thread::sleep_for(20ms);
      done("from a worker");
    });
  });
  EXPECT_EQ(value, "from a worker");
  EXPECT_EQ(started_on, caller);

  // Completed before start returns.
  EXPECT_EQ(block_on_completion<int>([](Completion<int> done) { done(5); }), 5);

  // A task that fails before it completes drops the completion: the waiter learns of it.
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(block_on_completion<int>([](Completion<int> done) {
                 spawn([done = std::move(done)] { throw std::runtime_error("lost on the way"); });
               }),
               std::runtime_error);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("lost on the way"), std::string::npos);

  std::promise<std::string> outcome;
  spawn([&] {
    try {
      block_on_completion<int>([](Completion<int> done) { done(1); });
      outcome.set_value("ran");
    } catch (const std::logic_error&) {
      outcome.set_value("refused");
    }
  }).join();
  EXPECT_EQ(outcome.get_future().get(), "refused");
}

TEST(Runtime, RunGuardedReportsAFailureOfAPlainThreadAndGoesOn) {
  ::testing::internal::CaptureStderr();
  int line = __LINE__ + 1;
  std::thread([] { run_guarded([] { throw std::runtime_error("the check broke"); }, std::source_location::current()); })
      .join();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "thread '<unnamed>' panicked at " + std::string(__FILE__) + ":" + std::to_string(line) + ":\nthe check broke\n");
}

TEST(Runtime, WorkerNamesAreDistinct) {
  // Hold several workers busy at once and collect their names.
  constexpr int kTasks = 2;
  std::mutex lock;
  std::set<std::string> names;
  std::atomic<int> arrived = 0;
  std::vector<JoinHandle> handles;
  for (int i = 0; i < kTasks; ++i)
    handles.push_back(spawn([&] {
      {
        std::lock_guard guard(lock);
        names.insert(current_thread_name());
      }
      ++arrived;
      while (arrived < kTasks) std::this_thread::sleep_for(1ms);
    }));
  for (auto& handle : handles) handle.join();
  EXPECT_EQ(names.size(), static_cast<size_t>(kTasks));
}

}  // namespace
}  // namespace zek::runtime

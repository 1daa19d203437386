// Work posted to the main loop from other threads while the loop runs: each runs once, in the
// order each thread posted it, in a source that was whole before it could run; work that throws
// is reported, its waiting caller fails, and the loop answers on.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.hpp"
#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/main_thread.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::testing {
namespace {

using window_shell::Result;

class MainThreadTest : public ShellTest {};

// Iterations of the test's main loop.
std::atomic<long> g_iterations = 0;

// Pauses a poster wherever the signal finds it, as the scheduler of a loaded machine may, until
// the main loop has gone round at least once more; at most a millisecond, as the poster may hold
// the loop's lock.
void pause_poster(int) {
  const long seen = g_iterations.load();
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (timespec now = start; g_iterations.load() < seen + 2; clock_gettime(CLOCK_MONOTONIC, &now))
    if ((now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec) > 1'000'000L) return;
}

TEST_F(MainThreadTest, ManyThreadsPostingWhileTheLoopRunsEachRunOnceInOrderInASourceMadeWhole) {
  build();
  auto& app = *app_->handle().state();
  constexpr int kThreads = 16;
  constexpr int kPosts = 5000;
  // Touched on the main thread only.
  std::vector<int> next(kThreads, 0);
  int out_of_order = 0;
  int unnamed = 0;
  int ran = 0;

  struct sigaction pausing{};
  struct sigaction before{};
  pausing.sa_handler = pause_poster;
  pausing.sa_flags = SA_RESTART;
  sigaction(SIGURG, &pausing, &before);
  std::vector<std::thread> posters;
  for (int poster = 0; poster < kThreads; ++poster)
    posters.emplace_back([&, poster] {
      for (int post = 0; post < kPosts; ++post)
        window_shell::run_on_main(app, [&, poster, post] {
          if (next[poster]++ != post) ++out_of_order;
          // A source that runs before it was named was touched after it was attached.
          const char* name = g_source_get_name(g_main_current_source());
          if (!name || std::string_view(name) != "[zek] main-thread work") ++unnamed;
          ++ran;
        });
    });
  // One poster after the other is paused, one each time the main loop has gone round twice.
  std::atomic<bool> all_ran = false;
  std::thread pauser([&] {
    for (std::size_t turn = 0; !all_ran; ++turn) {
      pthread_kill(posters[turn % posters.size()].native_handle(), SIGURG);
      for (const long mark = g_iterations; !all_ran && g_iterations < mark + 2;) std::this_thread::yield();
    }
  });

  all_ran = spin_until([&] {
    ++g_iterations;
    return ran == kThreads * kPosts;
  }, 120s);
  pauser.join();
  for (auto& poster : posters) poster.join();
  sigaction(SIGURG, &before, nullptr);
  ASSERT_TRUE(all_ran) << ran;
  EXPECT_EQ(out_of_order, 0);
  EXPECT_EQ(unnamed, 0);
}

TEST_F(MainThreadTest, PostedWorkThatThrowsIsReportedFailsItsCallerAndTheLoopAnswersOn) {
  build();
  auto& app = *app_->handle().state();
  const auto throwing = [](const char* message) {
    return [message]() -> Result<int> { throw std::runtime_error(message); };
  };
  std::optional<Result<int>> waited, completed, answered;
  int waited_line = 0, completed_line = 0;

  ::testing::internal::CaptureStderr();
  auto task = runtime::spawn([&] {
    waited_line = __LINE__ + 1;
    waited = window_shell::call_on_main<int>(app, throwing("no such widget"));
    auto done = std::make_shared<std::promise<Result<int>>>();
    auto outcome = done->get_future();
    completed_line = __LINE__ + 1;
    window_shell::call_on_main_then<int>(app, throwing("the widget went away"),
                                         [done](Result<int> result) { done->set_value(std::move(result)); });
    completed = outcome.get();
    answered = window_shell::call_on_main<int>(app, [] { return Result<int>(7); });
  });
  const bool finished = spin_until([&] { return task.is_finished(); }, 20s);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(finished);

  const std::string place = std::string("thread 'main' panicked at ") + __FILE__ + ":";
  EXPECT_EQ(printed, place + std::to_string(waited_line) + ":\nno such widget\n" + place +
                         std::to_string(completed_line) + ":\nthe widget went away\n");
  ASSERT_TRUE(waited && completed && answered);
  for (const auto& failed : {*waited, *completed}) {
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "runtime error: failed to send message to the webview");
  }
  ASSERT_TRUE(*answered);
  EXPECT_EQ(**answered, 7);
}

}  // namespace
}  // namespace zek::testing

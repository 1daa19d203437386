// What a web view does when its web process ends, step by step on a clock of the test's own.
#include <gtest/gtest.h>

#include "platform/window_shell/process_recovery.hpp"

namespace zek::window_shell {
namespace {

using namespace std::chrono_literals;
using Action = RecoveryAction;

// One event on the test's clock: Ended asks the recovery for an action and checks it against
// expected, while Loaded only reports a finished load, so its expected is ignored.
struct Step {
  enum { Ended, Loaded } event;
  std::chrono::milliseconds at;
  Action expected = Action::Nothing;  // for Ended
};

// Each call makes a fresh ProcessRecovery, so scenarios share no state, and a failure names the
// scenario and the step's index.
void run(const char* what, std::initializer_list<Step> steps) {
  ProcessRecovery recovery;
  // Steps are placed an hour after the clock's zero point, so even a step at 0ms is a time well
  // past the zero time_point.
  const auto start = ProcessRecovery::Clock::time_point{} + 1h;
  int index = 0;
  for (const auto& step : steps) {
    if (step.event == Step::Loaded)
      recovery.on_load_finished(start + step.at);
    else
      EXPECT_EQ(recovery.on_process_ended(start + step.at), step.expected) << what << ", step " << index;
    ++index;
  }
}

TEST(ProcessRecoveryRules, OneReloadThenTheErrorPageAndNothingMore) {
  // Converted to milliseconds so the window can be added to the steps' times.
  const auto window = std::chrono::duration_cast<std::chrono::milliseconds>(kRecoveryWindow);
  // Load at 0, end at 60s gives Reload; the reload finishes at 61s, and an end 1ms short of a
  // window later gives the error page; after a later load, an end at 10min gives Nothing.
  run("ends again soon after the reload",
      {{Step::Loaded, 0ms}, {Step::Ended, 60s, Action::Reload}, {Step::Loaded, 61s},
       {Step::Ended, 61s + window - 1ms, Action::ShowErrorPage}, {Step::Loaded, 62s + window},
       {Step::Ended, 10min, Action::Nothing}});
  // No load comes between the two ends, so the second end shows the error page even ten minutes
  // later.
  run("ends again before the reload has loaded, however long that took",
      {{Step::Ended, 0ms, Action::Reload}, {Step::Ended, 10min, Action::ShowErrorPage}});
  // The end comes exactly one window after the load at 1s and counts as outside it, unlike the end
  // 1ms short in the first scenario.
  run("the reloaded page lived long enough: a new end reloads again",
      {{Step::Ended, 0ms, Action::Reload}, {Step::Loaded, 1s}, {Step::Ended, 1s + window, Action::Reload},
       {Step::Loaded, 2s + window}, {Step::Ended, 3s + window, Action::ShowErrorPage}});
  run("a page loaded after the error page starts afresh",
      {{Step::Ended, 0ms, Action::Reload}, {Step::Ended, 1s, Action::ShowErrorPage}, {Step::Loaded, 2s},
       {Step::Ended, 3s, Action::Nothing}, {Step::Loaded, 4s}, {Step::Ended, 5s, Action::Reload}});
}

}  // namespace
}  // namespace zek::window_shell

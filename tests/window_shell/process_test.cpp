// Whole processes on the window shell: the exit codes and reports of how they end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/process.hpp"

namespace zek::testing {
namespace {

using namespace std::chrono_literals;

// The probe program's path comes from ZEK_WINDOW_SHELL_PROBE; each test starts it with a mode name
// as its first argument.
const std::string kProbe = ZEK_WINDOW_SHELL_PROBE;

TEST(ProcessEnd, TheLastWindowClosingEndsTheProcessWithZeroWhileTasksStillRun) {
  auto done = run({kProbe, "last-window"}, {}, 30s);
  ASSERT_FALSE(done.timed_out) << done.err;
  EXPECT_EQ(done.status.code, 0) << done.err;
  // The whole of standard output must be this one line, so nothing else may be printed on the way
  // out.
  EXPECT_EQ(done.out, "closing the last window\n");
}

TEST(ProcessEnd, AFailedSetupHookReportsItsTextAndEndsWith101) {
  auto done = run({kProbe, "failed-hook"}, {}, 30s);
  ASSERT_FALSE(done.timed_out) << done.err;
  EXPECT_EQ(done.status.code, 101);
  EXPECT_NE(done.err.find("Failed to setup app: error encountered during setup hook: the main window could not be "
                          "created\n"),
            std::string::npos)
      << done.err;
}

TEST(ProcessEnd, WithoutADisplayBuildingFails) {
  // Both display variables are given as nullopt so the child is started without either of them.
  auto done = run({kProbe, "no-display"}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}, 30s);
  ASSERT_FALSE(done.timed_out);
  EXPECT_EQ(done.status.code, 3) << done.err;
  EXPECT_NE(done.err.find("error while running the probe: failed to create the event loop: cannot open the display"),
            std::string::npos)
      << done.err;
}

TEST(ProcessArguments, AreThoseAfterTheProgramsPath) {
  // Covers a space, an empty argument, quotes and non-ASCII text; the probe prints each argument
  // in brackets on its own line, so the empty one shows as [] and the mode name comes first, not
  // the program's path.
  auto done = run({kProbe, "arguments", "a b", "", "--key=\"v\"", "晴川"}, {}, 30s);
  ASSERT_FALSE(done.timed_out) << done.err;
  EXPECT_EQ(done.status.code, 0) << done.err;
  EXPECT_EQ(done.out, "[arguments]\n[a b]\n[]\n[--key=\"v\"]\n[晴川]\n");
}

TEST(ProcessEnd, RestartStartsTheSameProgramWithTheSameArgumentsAndEndsThisOne) {
  // The folder is named after this process's id so runs of the test in separate processes do not
  // share it.
  auto folder = std::filesystem::temp_directory_path() / ("zek-restart-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  auto marker = (folder / "marker").string();
  auto done = run({kProbe, "restart", marker, "with a blank", ""}, {}, 30s);
  ASSERT_FALSE(done.timed_out) << done.err;
  EXPECT_EQ(done.status.code, 0) << done.err;
  EXPECT_EQ(done.out, "restarting\n");
  // The new process writes what it was started with.
  std::string args_file = marker + ".args";
  // Polls up to 300 × 20ms = 6s for the restarted process's file, then waits 50ms more so its
  // writing can finish after the file first appears.
  for (int i = 0; i < 300 && !std::filesystem::exists(args_file); ++i) usleep(20000);
  usleep(50000);
  std::ifstream in(args_file);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The path, then each argument on its own line; the trailing empty argument makes the final
  // blank line.
  EXPECT_EQ(all, kProbe + "\nrestart\n" + marker + "\nwith a blank\n\n");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zek::testing

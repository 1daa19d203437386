#pragma once
// One run of the built program for an end-to-end test: its own Xvfb, a fresh ZEK_HOME and user
// data folders, and the means to look at and drive its window from outside (xdotool, the
// screenshot and clipboard probe, the WM_DELETE_WINDOW sender).

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"
#include "tests/support/process.hpp"
#include "tests/support/xvfb.hpp"

namespace zek::e2e {

using namespace std::chrono_literals;

struct SessionOptions {
  int screen_width = 1280;
  int screen_height = 1024;
  std::optional<std::string> gdk_scale;
  std::optional<std::string> mode_file;  // desktop-mode.json written before the start
  // Called with the home folder (created) before the start, for what is no plain file.
  std::function<void(const std::filesystem::path& home)> prepare_home;
};

class DesktopSession {
 public:
  explicit DesktopSession(SessionOptions options = {});

  testing::ChildProcess& client() { return client_; }
  const std::filesystem::path& home() const { return home_; }
  std::string mode_file() const;

  // Runs a program against this session's display.
  testing::Finished on_display(const std::vector<std::string>& argv, std::chrono::milliseconds limit = 20s) const;
  // The program's visible top-level window, waiting until it exists; empty when it never does.
  std::string window_id(std::chrono::milliseconds limit = 30s) const;
  // Key presses (xdotool names: "Tab", "space", "ctrl+a") to the focused window, one by one.
  void press(const std::vector<std::string>& keys) const;
  void type(const std::string& text) const;
  // Gives the window the input focus and clicks into the page at the given point of the window,
  // which also sets where Tab starts.
  void focus_and_click(int x, int y) const;
  // Selects all of the page, copies it and gives the clipboard's text.
  std::string page_text() const;
  // Repeats page_text() until it holds the needle; gives the last text seen.
  std::optional<std::string> wait_for_page_text(const std::string& needle, std::chrono::milliseconds limit) const;
  // Waits until the screen pixel at (x, y) has the colour ("0f1115"); false after the limit.
  bool wait_for_pixel(int x, int y, const std::string& colour, std::chrono::milliseconds limit) const;
  // Saves the whole screen under the build's screenshot folder; gives the file's path.
  std::filesystem::path screenshot(const std::string& name) const;

 private:
  testing::Xvfb screen_;
  zek::testing::ScratchFolder scratch_;
  std::filesystem::path home_;
  testing::ChildProcess client_;
};

// The program's environment with the given display (nothing: no display at all).
testing::ChildProcess::EnvChanges client_environment(const std::optional<std::string>& display,
                                                     const std::filesystem::path& scratch,
                                                     const std::filesystem::path& zek_home);

}  // namespace zek::e2e

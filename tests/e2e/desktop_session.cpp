/*
 * Starts one run of the program on its own Xvfb screen, with a scratch folder for home and user
 * data. It then drives and inspects the window by running xdotool and the probe against that
 * display through on_display. The constructor relies on the members being built in their declared
 * order: screen_, scratch_, home_, then client_. This lets the program start only once the display
 * exists and the home path is known. Most queries poll a condition until it holds or the time
 * limit passes.
 */
#include "tests/e2e/desktop_session.hpp"

#include <stdexcept>
#include <thread>

#include "tests/support/files.hpp"
#include "tests/support/poll_until.hpp"

namespace zek::e2e {
namespace {

// With no newline, find gives npos and the whole text is returned.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

testing::ChildProcess::EnvChanges client_environment(const std::optional<std::string>& display,
                                                     const std::filesystem::path& scratch,
                                                     const std::filesystem::path& zek_home) {
  // Fresh user folders, so that the engine's stored data (the zoom among it) starts empty.
  return {
      {"DISPLAY", display},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"GDK_BACKEND", "x11"},
      {"GDK_SCALE", std::nullopt},
      {"ZEK_HOME", zek_home.string()},
      {"HOME", (scratch / "user").string()},
      {"XDG_DATA_HOME", (scratch / "user" / "data").string()},
      {"XDG_CACHE_HOME", (scratch / "user" / "cache").string()},
      {"XDG_CONFIG_HOME", (scratch / "user" / "config").string()},
      {"NO_AT_BRIDGE", "1"},
  };
}

namespace {

// The home folder is created only when a mode file or a hook needs it. Otherwise the program
// starts with no home folder, which lets a test check that start-up writes none. The mode file is
// written before the hook runs, so the hook can replace it.
testing::ChildProcess start_client(const SessionOptions& options, const std::string& display,
                                   const std::filesystem::path& scratch, const std::filesystem::path& home) {
  std::filesystem::create_directories(scratch / "user");
  if (options.mode_file || options.prepare_home) std::filesystem::create_directories(home);
  if (options.mode_file) testing::write_file_text(home / "desktop-mode.json", *options.mode_file);
  if (options.prepare_home) options.prepare_home(home);
  auto env = client_environment(display, scratch, home);
  // Replaces the empty GDK_SCALE entry that client_environment sets.
  if (options.gdk_scale) env["GDK_SCALE"] = options.gdk_scale;
  return testing::ChildProcess::start({ZEK_DESKTOP}, env, scratch.string());
}

}  // namespace

// scratch_ is declared before home_, so its path exists when home_ is built from it. client_ comes
// last and sees both.
DesktopSession::DesktopSession(SessionOptions options)
    : screen_(options.screen_width, options.screen_height),
      home_(scratch_.path() / "home"),
      client_(start_client(options, screen_.display(), scratch_.path(), home_)) {}

// Reads the file again on every call, so the pollers see each new write.
std::string DesktopSession::mode_file() const { return testing::file_text(home_ / "desktop-mode.json"); }

testing::Finished DesktopSession::on_display(const std::vector<std::string>& argv,
                                             std::chrono::milliseconds limit) const {
  return testing::run(argv, {{"DISPLAY", screen_.display()}, {"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"}}, limit);
}

std::string DesktopSession::window_id(std::chrono::milliseconds limit) const {
  // One search at a time rather than xdotool's --sync: a search that meets a window being
  // destroyed (the engine makes short-lived ones at start) ends with an X error, so a failed
  // search only means "try again".
  std::string id;
  testing::poll_until(
      [&] {
        auto found = on_display({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(client_.pid())}, 5s);
        // When several windows match, the first listed is taken. A failed or empty search leaves
        // id empty, so polling goes on, and empty comes back once the limit passes.
        if (found.status.code == 0 && !found.out.empty()) id = first_line(found.out);
        return !id.empty();
      },
      limit, 100ms);
  return id;
}

void DesktopSession::press(const std::vector<std::string>& keys) const {
  for (const auto& key : keys) {
    // Each key is its own xdotool run, followed by a pause, so that the page can react before the
    // next key is sent.
    on_display({"/usr/bin/xdotool", "key", "--delay", "40", key});
    std::this_thread::sleep_for(60ms);
  }
}

void DesktopSession::type(const std::string& text) const {
  on_display({"/usr/bin/xdotool", "type", "--delay", "30", text});
}

// Throws once window_id's default 30s wait finds no window. The short sleep at the end lets the
// click land.
void DesktopSession::focus_and_click(int x, int y) const {
  const std::string window = window_id();
  if (window.empty()) throw std::runtime_error("the program shows no window");
  on_display({"/usr/bin/xdotool", "windowfocus", "--sync", window});
  on_display({"/usr/bin/xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
  std::this_thread::sleep_for(100ms);
}

// Selects and copies the whole page, then reads the clipboard through the probe. The 100ms pause
// gives the copy time to reach the clipboard.
std::string DesktopSession::page_text() const {
  on_display({"/usr/bin/xdotool", "key", "--delay", "40", "ctrl+a", "ctrl+c"});
  std::this_thread::sleep_for(100ms);
  return on_display({X_PROBE, "clipboard"}, 5s).out;
}

std::optional<std::string> DesktopSession::wait_for_page_text(const std::string& needle,
                                                              std::chrono::milliseconds limit) const {
  std::string text;
  const bool found = testing::poll_until(
      [&] {
        // Focuses and clicks again on each try, so that the select-all acts on the page and not on
        // some other control.
        focus_and_click(8, 8);
        text = page_text();
        return text.find(needle) != std::string::npos;
      },
      limit, 300ms);
  if (!found) return std::nullopt;
  return text;
}

bool DesktopSession::wait_for_pixel(int x, int y, const std::string& colour, std::chrono::milliseconds limit) const {
  // Compares only the probe's first output line, such as "0f1115", with the wanted colour.
  return testing::poll_until(
      [&] { return first_line(on_display({X_PROBE, "pixel", std::to_string(x), std::to_string(y)}, 5s).out) == colour; },
      limit, 100ms);
}

std::filesystem::path DesktopSession::screenshot(const std::string& name) const {
  std::filesystem::create_directories(ZEK_SCREENSHOT_DIR);
  // A name such as "server-page" is saved as server-page.png in that folder.
  std::filesystem::path path = std::filesystem::path(ZEK_SCREENSHOT_DIR) / (name + ".png");
  on_display({X_PROBE, "screenshot", path.string()});
  return path;
}

}  // namespace zek::e2e

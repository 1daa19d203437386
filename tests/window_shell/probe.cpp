// A small program on the window shell for the tests that watch a whole process: how it ends when
// its last window closes, after a failed setup hook, without a display, and when it restarts.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/runtime/runtime.hpp"
#include "tests/window_shell/shell_test_support.hpp"

using namespace zek;
using namespace std::chrono_literals;

namespace {

// Builds the app with default settings, the given setup hook and the test context. A failed build
// is printed to standard error and ends the probe with status 3.
int run_app(window_shell::SetupHook hook) {
  auto builder = window_shell::AppBuilder::with_defaults();
  builder.on_setup(std::move(hook));
  auto app = std::move(builder).build(zek::testing::make_context());
  if (!app) {
    std::fprintf(stderr, "error while running the probe: %s\n", app.error().c_str());
    return 3;
  }
  std::move(*app).run();
}

// Opens a window labelled "main" on the app file index.html. Any window error is turned into its
// text.
std::expected<void, std::string> open_main(const window_shell::AppHandle& app) {
  auto window = window_shell::WindowBuilder(app, "main", window_shell::AppPath{"index.html"}).build();
  if (!window) return std::unexpected(window.error().text());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument, mode is empty and falls through to the usage line and status 2.
  std::string mode = argc > 1 ? argv[1] : "";
  // Opens main and starts two workers that sleep forever, one from runtime::spawn and one detached
  // std::thread. After 300 ms it prints a line and closes the only window.
  if (mode == "last-window") {
    return run_app([](const window_shell::AppHandle& app) -> std::expected<void, std::string> {
      if (auto opened = open_main(app); !opened) return opened;
      // Work that never ends must not hold the process open.
      runtime::spawn([] { for (;;) std::this_thread::sleep_for(1h); });
      std::thread([] { for (;;) std::this_thread::sleep_for(1h); }).detach();
      runtime::spawn([app] {
        std::this_thread::sleep_for(300ms);
        std::printf("closing the last window\n");
        (void)app.get_webview("main")->close();
      });
      return {};
    });
  }
  if (mode == "failed-hook") {
    return run_app([](const window_shell::AppHandle& app) -> std::expected<void, std::string> {
      if (auto opened = open_main(app); !opened) return opened;
      // The hook fails only after the main window exists, so the failure path runs with a window
      // open.
      return std::unexpected("the main window could not be created");
    });
  }
  // Runs with no setup hook at all.
  if (mode == "no-display") return run_app(nullptr);
  if (mode == "arguments") {
    return run_app([](const window_shell::AppHandle& app) -> std::expected<void, std::string> {
      if (auto opened = open_main(app); !opened) return opened;
      // Each argument is printed in brackets. Output is flushed before the close is started.
      for (const auto& argument : app.program_arguments()) std::printf("[%s]\n", argument.c_str());
      std::fflush(stdout);
      runtime::spawn([app] { (void)app.get_webview("main")->close(); });
      return {};
    });
  }
  // On the first run the marker file does not exist yet. The probe writes its pid there and then
  // restarts from a worker. On the second run it finds the marker, writes each of its own
  // arguments on one line of MARKER.args and exits with status 0.
  if (mode == "restart" && argc > 2) {
    std::string marker = argv[2];
    if (access(marker.c_str(), F_OK) == 0) {
      // The second run: tell the test what it was started with.
      std::ofstream out(marker + ".args");
      for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
      return 0;
    }
    std::ofstream(marker) << getpid() << '\n';
    return run_app([](const window_shell::AppHandle& app) -> std::expected<void, std::string> {
      if (auto opened = open_main(app); !opened) return opened;
      runtime::spawn([app] {
        std::printf("restarting\n");
        app.restart();
      });
      return {};
    });
  }
  // An unknown mode, or restart without a marker, prints the usage line and ends with status 2.
  std::fprintf(stderr, "usage: window_shell_probe last-window|failed-hook|no-display|arguments [ARGS]|restart MARKER [ARGS]\n");
  return 2;
}

// Start-up benchmark of the built program: over repeated cold starts (a new X server, a fresh
// ZEK_HOME in local mode and fresh user data folders each time), the median time from process
// start to the size line on standard output, and to the moment the settings page shows on screen
// fully booted, plus peak resident memory.
//
// Both are seen from outside, on the screen (read with XGetImage every few milliseconds): the
// page is painted when the apply button's colour (#4f7cff) shows, and booted (its first complete
// load) when the active mode button's background (#1d2a4a) shows as well, which the page paints
// only after get_mode and get_zek_home have been answered and the stored mode picked.
//
//   startup_bench [RUNS]     (default 10)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/xvfb.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

struct Screen {
  bool card = false;    // the page is painted: the apply button's colour
  bool booted = false;  // and the stored mode's button is highlighted
};

Screen look_at_screen(Display* display) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
  if (!image) return {};
  bool apply_button = false;
  bool active_mode = false;
  for (int y = 0; y < kScreenHeight && !(apply_button && active_mode); y += 2) {
    for (int x = 0; x < kScreenWidth; x += 2) {
      unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
      apply_button = apply_button || pixel == 0x4f7cff;
      active_mode = active_mode || pixel == 0x1d2a4a;
    }
  }
  XDestroyImage(image);
  return {apply_button, apply_button && active_mode};
}

long status_kib(int pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  return 0;
}

// The process and everything it started (the web engine's processes), found through /proc.
std::vector<int> process_tree(int root) {
  std::vector<int> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string content((std::istreambuf_iterator<char>(stat)), {});
      auto close = content.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(content.substr(close + 2));
      char state;
      int parent = 0;
      rest >> state >> parent;
      if (parent == tree[i]) tree.push_back(std::stoi(name));
    }
  }
  return tree;
}

struct Run {
  double to_size_line_ms = 0;
  double to_painted_page_ms = 0;
  double to_booted_page_ms = 0;
  long program_peak_kib = 0;
  long tree_peak_kib = 0;
};

std::optional<Run> one_cold_start(int index) {
  zek::testing::Xvfb screen(kScreenWidth, kScreenHeight);
  auto scratch = std::filesystem::temp_directory_path() / ("zek-startup-bench-" + std::to_string(getpid()) + "-" +
                                                           std::to_string(index));
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch / "home");
  std::ofstream(scratch / "home" / "desktop-mode.json") << R"({"mode":"local","serverUrl":""})";

  Display* display = XOpenDisplay(screen.display().c_str());
  if (!display) return std::nullopt;

  const auto started = Clock::now();
  auto client = zek::testing::ChildProcess::start(
      {ZEK_DESKTOP},
      {{"DISPLAY", screen.display()}, {"GDK_BACKEND", "x11"}, {"WAYLAND_DISPLAY", std::nullopt},
       {"GDK_SCALE", std::nullopt}, {"ZEK_HOME", (scratch / "home").string()}, {"HOME", (scratch / "user").string()},
       {"XDG_DATA_HOME", (scratch / "user/data").string()}, {"XDG_CACHE_HOME", (scratch / "user/cache").string()},
       {"XDG_CONFIG_HOME", (scratch / "user/config").string()}, {"NO_AT_BRIDGE", "1"}},
      scratch.string());

  std::optional<Run> run = Run{};
  if (!client.wait_for_output("\n", 30s)) {
    run.reset();
  } else {
    run->to_size_line_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    const auto deadline = started + 60s;
    for (Screen seen; !seen.booted && Clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
      seen = look_at_screen(display);
      if (seen.card && run->to_painted_page_ms == 0)
        run->to_painted_page_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }
    if (Clock::now() >= deadline) {
      run.reset();
    } else {
      run->to_booted_page_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      std::this_thread::sleep_for(500ms);  // let the engine settle before reading the peaks
      run->program_peak_kib = status_kib(client.pid(), "VmHWM");
      for (int pid : process_tree(client.pid())) run->tree_peak_kib += status_kib(pid, "VmHWM");
    }
  }
  if (!run) std::fprintf(stderr, "run %d failed:\n%s\n", index, client.standard_error().c_str());
  client.kill(SIGKILL);
  client.wait(10s);
  XCloseDisplay(display);
  std::filesystem::remove_all(scratch);
  return run;
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
  std::vector<double> to_line, to_paint, to_page, program_peak, tree_peak;
  for (int i = 0; i < runs; ++i) {
    auto run = one_cold_start(i);
    if (!run) continue;
    to_line.push_back(run->to_size_line_ms);
    to_paint.push_back(run->to_painted_page_ms);
    to_page.push_back(run->to_booted_page_ms);
    program_peak.push_back(static_cast<double>(run->program_peak_kib));
    tree_peak.push_back(static_cast<double>(run->tree_peak_kib));
    std::printf("run %2d: size line %6.1f ms, page painted %7.1f ms, booted %7.1f ms, peak RSS %6.1f MiB "
                "(with web engine processes %6.1f MiB)\n",
                i + 1, run->to_size_line_ms, run->to_painted_page_ms, run->to_booted_page_ms,
                run->program_peak_kib / 1024.0,
                run->tree_peak_kib / 1024.0);
  }
  if (to_line.empty()) {
    std::fprintf(stderr, "no run succeeded\n");
    return 1;
  }
  std::printf("\n%zu of %d cold starts, %dx%d screen, local mode\n", to_line.size(), runs, kScreenWidth, kScreenHeight);
  std::printf("median time to the size line:                 %7.1f ms\n", median(to_line));
  std::printf("median time to the settings page painted:     %7.1f ms\n", median(to_paint));
  std::printf("median time to the booted settings page:      %7.1f ms\n", median(to_page));
  std::printf("median peak RSS of zek-desktop:               %7.1f MiB\n", median(program_peak) / 1024.0);
  std::printf("median peak RSS, with its web engine children: %6.1f MiB\n", median(tree_peak) / 1024.0);
  return 0;
}

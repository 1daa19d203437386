// Start-up of the built program beside WebKitGTK's own MiniBrowser on the same pages, as ratios
// measured in one run:
//   - a page of a loopback server: from process start to the page's load event, which the page
//     reports to the server (zek-desktop in server mode on that page; MiniBrowser given its URL);
//   - the settings page: from process start to the page painted on screen, read through MIT-SHM
//     every few milliseconds (the apply button's colour #4f7cff); zek-desktop in local mode,
//     MiniBrowser opening the same HTML (dist/index.html) as a file;
//   - peak resident memory of each program's process tree (the web engine's processes included).
// Each figure with a warm cache (one cache and data folder per program, used once before the
// runs count) and with an empty one (new XDG_CACHE_HOME and XDG_DATA_HOME every run, so the
// shader cache starts empty too). Runs alternate between the two programs, each on a new Xvfb.
// Also what the window shell's GL renderer detection costs in a fresh process.
//
//   startup_bench [ROUNDS]     (default 5)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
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

#include "platform/window_shell/gl_renderer.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/process.hpp"
#include "tests/support/xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
constexpr std::uint32_t kApplyButton = 0x4f7cff;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The screen through shared memory: a whole-screen grab costs the X server a copy, not a socket
// transfer, so watching the screen takes little from the programs measured.
class ScreenReader {
 public:
  explicit ScreenReader(Display* display) : display_(display) {
    int screen = DefaultScreen(display);
    image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr,
                             &segment_, kScreenWidth, kScreenHeight);
    segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    XShmAttach(display, &segment_);
    XSync(display, False);
    shmctl(segment_.shmid, IPC_RMID, nullptr);
  }
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;
  ~ScreenReader() {
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
  }

  bool shows(std::uint32_t colour) {
    if (!XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes)) return false;
    for (int y = 0; y < kScreenHeight; y += 2) {
      auto* row = reinterpret_cast<const std::uint32_t*>(image_->data + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line);
      for (int x = 0; x < kScreenWidth; x += 2)
        if ((row[x] & 0xffffff) == colour) return true;
    }
    return false;
  }

 private:
  Display* display_;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
};

// A file of /proc, read whole; empty once the process is gone.
std::string read_proc_file(const fs::path& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

long peak_kib(int pid) {
  std::string status = read_proc_file("/proc/" + std::to_string(pid) + "/status");
  auto at = status.find("\nVmHWM:");
  return at == std::string::npos ? 0 : std::strtol(status.c_str() + at + 7, nullptr, 10);
}

// The process and everything it started (the web engine's processes), found through /proc.
std::vector<int> process_tree(int root) {
  std::vector<int> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string stat = read_proc_file(entry.path() / "stat");
      auto close = stat.rfind(')');
      if (close == std::string::npos || close + 4 >= stat.size()) continue;
      if (std::atoi(stat.c_str() + close + 4) == tree[i]) tree.push_back(std::stoi(name));
    }
  }
  return tree;
}

enum class Program { Zek, MiniBrowser };
enum class Page { Server, Settings };
enum class Cache { Warm, Empty };

struct Setting {
  fs::path scratch;
  std::string zek_desktop, minibrowser, settings_html;
  std::string server_page;         // the loopback server's page
  std::atomic<Clock::time_point>* loaded;  // when the server heard of the page's load event
};

struct Run {
  double ms = 0;  // to the load event, or to the painted page
  double tree_mib = 0;
};

// The user folders of one run: kept per program with a warm cache, new with an empty one.
fs::path user_folder(const Setting& setting, Program program, Cache cache, int run) {
  std::string name = program == Program::Zek ? "zek" : "minibrowser";
  return cache == Cache::Warm ? setting.scratch / ("warm-" + name) : setting.scratch / ("empty-" + name + "-" + std::to_string(run));
}

std::optional<Run> one_start(const Setting& setting, Program program, Page page, Cache cache, int index) {
  zek::testing::Xvfb screen(kScreenWidth, kScreenHeight);
  Display* display = XOpenDisplay(screen.display().c_str());
  if (!display) return std::nullopt;
  std::optional<ScreenReader> reader(std::in_place, display);
  const fs::path user = user_folder(setting, program, cache, index);
  const fs::path home = setting.scratch / ("zek-home-" + std::to_string(index));
  fs::create_directories(home);
  fs::create_directories(user / "home");
  std::ofstream(home / "desktop-mode.json") << (page == Page::Server
                                                    ? R"({"mode":"server","serverUrl":")" + setting.server_page + "\"}"
                                                    : std::string(R"({"mode":"local","serverUrl":""})"));
  std::vector<std::string> argv;
  if (program == Program::Zek)
    argv = {setting.zek_desktop};
  else
    argv = {setting.minibrowser, page == Page::Server ? setting.server_page : "file://" + setting.settings_html};

  setting.loaded->store(Clock::time_point{});
  const auto started = Clock::now();
  auto client = zek::testing::ChildProcess::start(
      argv,
      {{"DISPLAY", screen.display()}, {"GDK_BACKEND", "x11"}, {"WAYLAND_DISPLAY", std::nullopt},
       {"GDK_SCALE", std::nullopt}, {"ZEK_HOME", home.string()}, {"HOME", (user / "home").string()},
       {"XDG_DATA_HOME", (user / "data").string()}, {"XDG_CACHE_HOME", (user / "cache").string()},
       {"XDG_CONFIG_HOME", (user / "config").string()}, {"NO_AT_BRIDGE", "1"}},
      setting.scratch.string());

  std::optional<Run> run;
  for (const auto deadline = started + 60s; Clock::now() < deadline; std::this_thread::sleep_for(3ms)) {
    if (page == Page::Server) {
      if (auto loaded = setting.loaded->load(); loaded != Clock::time_point{}) {
        run = Run{std::chrono::duration<double, std::milli>(loaded - started).count()};
        break;
      }
    } else if (reader->shows(kApplyButton)) {
      run = Run{ms_since(started)};
      break;
    }
  }
  if (run) std::this_thread::sleep_for(500ms);  // let the engine settle before reading the peaks
  const auto tree = process_tree(client.pid());
  if (run) {
    for (int pid : tree) run->tree_mib += peak_kib(pid) / 1024.0;
  } else {
    std::fprintf(stderr, "a start of %s failed:\n%s\n", argv[0].c_str(), client.standard_error().c_str());
  }
  for (int pid : tree) kill(pid, SIGKILL);
  client.wait(10s);
  reader.reset();
  XCloseDisplay(display);
  fs::remove_all(home);
  if (cache == Cache::Empty) fs::remove_all(user);
  return run;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
  std::vector<double> zek_ms, peer_ms, ms_ratios, zek_mib, peer_mib, mib_ratios;
};

Figures measure(const Setting& setting, Page page, Cache cache, int rounds, bool with_peer) {
  if (cache == Cache::Warm) {
    one_start(setting, Program::Zek, page, cache, -1);
    if (with_peer) one_start(setting, Program::MiniBrowser, page, cache, -1);
  }
  Figures figures;
  for (int round = 0; round < rounds; ++round) {
    // The order alternates too, so a change of the machine's load favours neither.
    std::optional<Run> zek, peer;
    if (with_peer && round % 2) peer = one_start(setting, Program::MiniBrowser, page, cache, 2 * round);
    zek = one_start(setting, Program::Zek, page, cache, 2 * round + 1);
    if (with_peer && !(round % 2)) peer = one_start(setting, Program::MiniBrowser, page, cache, 2 * round);
    if (zek) {
      figures.zek_ms.push_back(zek->ms);
      figures.zek_mib.push_back(zek->tree_mib);
    }
    if (peer) {
      figures.peer_ms.push_back(peer->ms);
      figures.peer_mib.push_back(peer->tree_mib);
    }
    if (zek && peer) {
      figures.ms_ratios.push_back(zek->ms / peer->ms);
      figures.mib_ratios.push_back(zek->tree_mib / peer->tree_mib);
    }
  }
  return figures;
}

void print_row(const char* what, const char* unit, const std::vector<double>& zek, const std::vector<double>& peer,
               const std::vector<double>& ratios) {
  std::printf("  %-34s %9.1f %-3s", what, median(zek), unit);
  if (peer.empty())
    std::printf("\n");
  else
    std::printf(" %9.1f %-3s %7.2f x  (%zu pairs)\n", median(peer), unit, median(ratios), ratios.size());
}

void print_target(const char* what, const std::vector<double>& ratios, double target) {
  if (ratios.empty()) return;
  double ratio = median(ratios);
  if (ratio <= target)
    std::printf("  target %-28s <= %.2f x: met (%.2f x)\n", what, target, ratio);
  else
    std::printf("  target %-28s <= %.2f x: not met (%.2f x, %.0f %% over)\n", what, target, ratio,
                (ratio / target - 1) * 100);
}

double cpu_ms() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

enum class Detection { Skipped, AsTheProgram, AskingEgl };
constexpr const char* kDetectionNames[] = {"none", "program", "egl"};

// In a fresh process: the GL renderer detection, then a bare web view up to its first load,
// which is where the engine opens EGL itself. Prints the detection's verdict, its wall and CPU
// time, and the CPU time of the whole.
int start_engine_once(Detection detection, int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 2;
  const auto started = Clock::now();
  const double cpu_at_start = cpu_ms();
  std::optional<zek::window_shell::GlRenderer> found;
  if (detection == Detection::AsTheProgram) found = zek::window_shell::gl_renderer();
  if (detection == Detection::AskingEgl) found = zek::window_shell::egl_renderer(gdk_display_get_default());
  const double detection_ms = ms_since(started), detection_cpu_ms = cpu_ms() - cpu_at_start;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  bool loaded = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
    if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
  }), &loaded);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<p>a page", nullptr);
  while (!loaded) g_main_context_iteration(nullptr, TRUE);
  const char* verdict = !found ? "-" : *found == zek::window_shell::GlRenderer::Software ? "software" : "hardware";
  std::printf("%s %f %f %f\n", verdict, detection_ms, detection_cpu_ms, cpu_ms() - cpu_at_start);
  std::fflush(stdout);
  _exit(0);
}

// What the detection costs, the program's way (no GPU device: no EGL at all) and asking EGL's
// driver (the way on machines with a GPU device), and what each adds to the CPU time of the
// engine's start in the process; from fresh processes in turn.
void print_gl_detection_cost(const fs::path& scratch, int rounds) {
  zek::testing::Xvfb screen(kScreenWidth, kScreenHeight);
  struct Figures {
    std::string verdict;
    std::vector<double> ms, cpu, total_cpu;
  } figures[3];
  for (int round = 0; round < 3 * rounds; ++round) {
    const int kind = round % 3;
    auto user = scratch / "engine-start";
    auto done = zek::testing::run(
        {fs::read_symlink("/proc/self/exe").string(), "--engine-start", kDetectionNames[kind]},
        {{"DISPLAY", screen.display()}, {"GDK_BACKEND", "x11"}, {"XDG_CACHE_HOME", (user / "cache").string()},
         {"XDG_DATA_HOME", (user / "data").string()}, {"NO_AT_BRIDGE", "1"}},
        60s);
    std::istringstream out(done.out);
    double ms = 0, cpu = 0, total_cpu = 0;
    if (!(out >> figures[kind].verdict >> ms >> cpu >> total_cpu)) continue;
    figures[kind].ms.push_back(ms);
    figures[kind].cpu.push_back(cpu);
    figures[kind].total_cpu.push_back(total_cpu);
  }
  const double base = median(figures[0].total_cpu);
  std::printf("GL renderer detection, fresh processes on Xvfb, %d rounds; CPU = the process's CPU time up to a web\n"
              "view's first load (%.1f ms without any detection):\n", rounds, base);
  const char* ways[] = {nullptr, "as the program does it", "asking EGL's driver"};
  for (int kind : {1, 2})
    std::printf("  %-24s found %-8s %7.2f ms wall, %7.2f ms CPU; CPU to the first load %+.1f ms\n", ways[kind],
                figures[kind].verdict.c_str(), median(figures[kind].ms), median(figures[kind].cpu),
                median(figures[kind].total_cpu) - base);
  std::printf("\n");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--engine-start") {
    for (int kind = 0; kind < 3; ++kind)
      if (argv[2] == std::string(kDetectionNames[kind])) return start_engine_once(static_cast<Detection>(kind), argc, argv);
    return 2;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  std::atomic<Clock::time_point> loaded{Clock::time_point{}};
  zek::testing::LoopbackHttpServer server([&](const zek::testing::HttpRequest& request) {
    if (request.target == "/loaded") {
      auto none = Clock::time_point{};
      loaded.compare_exchange_strong(none, Clock::now());
      return zek::testing::HttpResponse{204, {}, ""};
    }
    return zek::testing::HttpResponse::html(
        "<!doctype html><title>page</title><h1>a server page</h1>"
        "<script>addEventListener('load', () => fetch('/loaded', {cache: 'no-store'}));</script>");
  });

  Setting setting;
  setting.scratch = fs::temp_directory_path() / ("zek-startup-bench-" + std::to_string(getpid()));
  setting.zek_desktop = ZEK_DESKTOP;
  setting.minibrowser = ZEK_MINIBROWSER;
  setting.settings_html = ZEK_SETTINGS_HTML;
  setting.server_page = server.base_url() + "/page";
  setting.loaded = &loaded;
  fs::create_directories(setting.scratch);

  const bool with_peer = access(setting.minibrowser.c_str(), X_OK) == 0;
  if (!with_peer)
    std::printf("MiniBrowser is not installed at %s: zek-desktop's figures only, no ratios\n\n",
                setting.minibrowser.c_str());
  print_gl_detection_cost(setting.scratch, rounds);

  for (Cache cache : {Cache::Warm, Cache::Empty}) {
    auto server_page = measure(setting, Page::Server, cache, rounds, with_peer);
    auto settings_page = measure(setting, Page::Settings, cache, rounds, with_peer);
    std::printf("%s cache, %d rounds, %dx%d screen; medians%s\n", cache == Cache::Warm ? "warm" : "empty", rounds,
                kScreenWidth, kScreenHeight, with_peer ? ", ratio = median of the paired runs' ratios" : "");
    std::printf("  %-34s %13s %13s %9s\n", "", "zek-desktop", with_peer ? "MiniBrowser" : "", with_peer ? "ratio" : "");
    print_row("server page: start to load event", "ms", server_page.zek_ms, server_page.peer_ms, server_page.ms_ratios);
    print_row("settings page: start to painted", "ms", settings_page.zek_ms, settings_page.peer_ms,
              settings_page.ms_ratios);
    print_row("peak memory, server page", "MiB", server_page.zek_mib, server_page.peer_mib, server_page.mib_ratios);
    print_row("peak memory, settings page", "MiB", settings_page.zek_mib, settings_page.peer_mib,
              settings_page.mib_ratios);
    print_target("settings page painted", settings_page.ms_ratios, 0.75);
    print_target("peak memory, settings page", settings_page.mib_ratios, 0.85);
    print_target("peak memory, server page", server_page.mib_ratios, 0.85);
    std::printf("\n");
  }
  fs::remove_all(setting.scratch);
  return 0;
}

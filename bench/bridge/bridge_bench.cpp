// Round trips of a trivial command from the local page through the whole bridge (parse, key,
// origin, grants, dispatch, answer, the page settling its Promise), and, as the floor, a bare
// WebKit script message answered by evaluating a script in a web view. Prints median and 99th
// percentile of each and their ratio. Runs under a private Xvfb.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/support/web_page.hpp"
#include "tests/support/xvfb.hpp"
#include "tests/window_shell/shell_test_support.hpp"

using namespace zek;
using namespace std::chrono_literals;

namespace {

constexpr int kCalls = 10000;
constexpr int kWarmUp = 500;

using Clock = std::chrono::steady_clock;

// The calls are made one after another, each when the one before has settled, so the time between
// two arrivals at the native side is one whole round trip as the page sees it, measured with the
// native clock (pages get performance.now() only to the millisecond).
std::vector<Clock::time_point> g_arrivals;

std::string calling_script(const std::string& one_call) {
  return "const call = " + one_call + ";\n"
         "for (let i = 0; i < " + std::to_string(kWarmUp + kCalls + 1) + "; i++) await call(i);\n"
         "return 'done';";
}

// Runs the script with the main loop blocking between events, as App::run would.
void run_to_end(WebKitWebView* view, const std::string& body) {
  bool done = false;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          std::fprintf(stderr, "the page failed: %s\n", error ? error->message : "?");
          std::exit(1);
        }
        g_object_unref(value);
        *static_cast<bool*>(data) = true;
      },
      &done);
  while (!done) g_main_context_iteration(nullptr, TRUE);
}

struct Figures {
  double median_us = 0, p99_us = 0, mean_us = 0;
};

Figures round_trip_figures() {
  std::vector<double> micros;
  for (std::size_t i = kWarmUp + 1; i < g_arrivals.size(); ++i)
    micros.push_back(std::chrono::duration<double, std::micro>(g_arrivals[i] - g_arrivals[i - 1]).count());
  g_arrivals.clear();
  std::sort(micros.begin(), micros.end());
  double sum = 0;
  for (double value : micros) sum += value;
  auto at = [&](double share) { return micros[static_cast<std::size_t>(share * (micros.size() - 1))]; };
  return {at(0.5), at(0.99), sum / micros.size()};
}

Figures bridge_round_trips() {
  auto builder = window_shell::AppBuilder::with_defaults();
  builder.on_command([](window_shell::Call& call) {
    if (call.command != "ping") return false;
    g_arrivals.push_back(Clock::now());
    call.responder.resolve(nullptr);
    return true;
  });
  auto app = std::move(builder).build(zek::testing::make_context());
  if (!app) std::exit(1);
  auto window = window_shell::WindowBuilder(app->handle(), "main", window_shell::AppPath{"index.html"}).build();
  if (!window) std::exit(1);
  auto page = window->webviews().front();
  if (!zek::testing::wait_for_page(page, "zek://localhost/")) std::exit(1);
  run_to_end(zek::testing::native_view(page), calling_script("(i) => window.__ZEK_BRIDGE__.invoke('ping', {i})"));
  (void)page.close();
  zek::testing::spin_for(100ms);
  return round_trip_figures();
}

// The floor: the page posts a message, native code answers by evaluating a script.
void on_echo_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  g_arrivals.push_back(Clock::now());
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::string script = std::string("window.__echoed(") + text + ");";
  g_free(text);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

Figures bare_round_trips() {
  zek::testing::WebPage page;
  auto* view = static_cast<WebKitWebView*>(page.native_view());
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(content, "script-message-received::echo", G_CALLBACK(on_echo_message), view);
  webkit_user_content_manager_register_script_message_handler(content, "echo");
  if (!page.load_html("<!doctype html><p>echo")) std::exit(1);
  run_to_end(view, calling_script("(i) => new Promise((resolve) => { window.__echoed = () => resolve(null); "
                                  "window.webkit.messageHandlers.echo.postMessage(String(i)); })"));
  return round_trip_figures();
}

}  // namespace

int main(int argc, char** argv) {
  zek::testing::use_private_display();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  auto bridge = bridge_round_trips();
  auto bare = bare_round_trips();
  std::printf("round trips from the page, %d calls each (after %d to warm up), in microseconds:\n", kCalls, kWarmUp);
  std::printf("  bridge ('ping' through key, origin, grants, dispatch): median %.1f  p99 %.1f  mean %.1f\n",
              bridge.median_us, bridge.p99_us, bridge.mean_us);
  std::printf("  bare WebKit script-message echo (floor):               median %.1f  p99 %.1f  mean %.1f\n",
              bare.median_us, bare.p99_us, bare.mean_us);
  std::printf("  ratio bridge / floor: median %.2f  p99 %.2f\n", bridge.median_us / bare.median_us,
              bridge.p99_us / bare.p99_us);
  return 0;
}

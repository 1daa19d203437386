// Round trips of a trivial command from the local page through the whole bridge (the page's half,
// the bridge's own half in its script world, key, origin, grants, dispatch, the answer through the
// message's reply and the page settling its Promise), beside the floor: a bare WebKit script
// message answered by evaluating a script in the web view. Two more kinds show where the time
// goes: a bare message answered through its reply (the floor of that way of answering), and the
// bridge's messages posted from its own world (the bridge without the page's half). All four run
// in the same page of the same web view, whose user content gets the two bare handlers.
//
// The kinds run in alternating blocks, so that a change of the machine's load weighs on all of
// them alike, and each ratio is taken block by block. Then a page floods the bridge with messages
// far above its size bound, and the longest time the main loop went without serving a 10 ms
// timer is printed. Runs under a private Xvfb.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/bridge.hpp"
#include "tests/support/xvfb.hpp"
#include "tests/window_shell/shell_test_support.hpp"

using namespace zek;
using namespace std::chrono_literals;

namespace {

constexpr int kBlocks = 100;
constexpr int kCallsPerBlock = 100;

using Clock = std::chrono::steady_clock;

// The calls of a block are made one after another, each when the one before has settled, so the
// time between two arrivals at the native side is one whole round trip as the page sees it,
// measured with the native clock (pages get performance.now() only to the millisecond).
std::vector<Clock::time_point> g_arrivals;

// One kind of round trip: where the calls run and the call they make.
struct Kind {
  const char* name;
  const char* world;     // null: the page's own
  std::string one_call;  // a function of the call's number that gives a Promise
  std::vector<double> block_medians;
  std::vector<double> all;  // every round trip, microseconds
};

// Runs the script with the main loop blocking between events, as App::run would.
void run_to_end(WebKitWebView* view, const char* world, const std::string& body) {
  bool done = false;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), nullptr, world, nullptr, nullptr,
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

double share_of(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * (values.size() - 1))];
}

void run_block(WebKitWebView* view, Kind& kind) {
  g_arrivals.clear();
  run_to_end(view, kind.world,
             "const call = " + kind.one_call + ";\nfor (let i = 0; i <= " + std::to_string(kCallsPerBlock) +
                 "; i++) await call(i);\nreturn 'done';");
  std::vector<double> micros;
  for (std::size_t i = 1; i < g_arrivals.size(); ++i)
    micros.push_back(std::chrono::duration<double, std::micro>(g_arrivals[i] - g_arrivals[i - 1]).count());
  kind.block_medians.push_back(share_of(micros, 0.5));
  kind.all.insert(kind.all.end(), micros.begin(), micros.end());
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

// The page posts a message, native code answers through the message's reply.
gboolean on_reply_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  g_arrivals.push_back(Clock::now());
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "+null");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

void print_ratio(const char* name, const Kind& over, const Kind& under) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < over.block_medians.size(); ++i)
    ratios.push_back(over.block_medians[i] / under.block_medians[i]);
  std::printf("  %-54s median %.2f  (middle half of the blocks %.2f to %.2f)\n", name, share_of(ratios, 0.5),
              share_of(ratios, 0.25), share_of(ratios, 0.75));
}

// 300 calls of 10 MiB each, all made at once, then one small call that must still be answered.
void run_flood(WebKitWebView* view) {
  struct Gaps {
    Clock::time_point last = Clock::now();
    double longest_ms = 0;
  } gaps;
  guint timer = g_timeout_add(10, [](gpointer data) -> gboolean {
    auto& gaps = *static_cast<Gaps*>(data);
    const auto now = Clock::now();
    gaps.longest_ms = std::max(gaps.longest_ms, std::chrono::duration<double, std::milli>(now - gaps.last).count());
    gaps.last = now;
    return G_SOURCE_CONTINUE;
  }, &gaps);
  // Each dropped message is reported on standard error; the figures do not need the 300 lines.
  std::fflush(stderr);
  const int saved_stderr = ::dup(STDERR_FILENO);
  const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null_device, STDERR_FILENO);
  const auto started = Clock::now();
  run_to_end(view, nullptr,
             "const big = 'x'.repeat(10 * 1024 * 1024);\n"
             "for (let i = 0; i < 300; i++) window.__ZEK_BRIDGE__.invoke('echo', big);\n"
             "await window.__ZEK_BRIDGE__.invoke('ping');\nreturn 'done';");
  const double lasted_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  std::fflush(stderr);
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  ::close(null_device);
  g_source_remove(timer);
  std::printf("flood of 300 messages of 10 MiB from the page, then one call:\n");
  std::printf("  answered after %.0f ms; the main loop's longest pause %.1f ms (timer every 10 ms)\n", lasted_ms,
              gaps.longest_ms);
}

}  // namespace

int main(int argc, char** argv) {
  zek::testing::use_private_display();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }

  auto builder = window_shell::AppBuilder::with_defaults();
  builder.on_command([](window_shell::Call& call) {
    if (call.command != "ping") return false;
    g_arrivals.push_back(Clock::now());
    call.responder.resolve(nullptr);
    return true;
  });
  auto app = std::move(builder).build(zek::testing::make_context());
  if (!app) return 1;
  auto window = window_shell::WindowBuilder(app->handle(), "main", window_shell::AppPath{"index.html"}).build();
  if (!window) return 1;
  auto local_page = window->webviews().front();
  if (!zek::testing::wait_for_page(local_page, "zek://localhost/")) return 1;
  WebKitWebView* local_view = zek::testing::native_view(local_page);
  const std::string key = app->handle().state()->bridge_key;

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(local_view);
  g_signal_connect(content, "script-message-received::echo", G_CALLBACK(on_echo_message), local_view);
  webkit_user_content_manager_register_script_message_handler(content, "echo");
  g_signal_connect(content, "script-message-with-reply-received::reply", G_CALLBACK(on_reply_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "reply", nullptr);

  Kind bridge{"bridge ('ping' through key, origin, grants, dispatch)", nullptr,
              "(i) => window.__ZEK_BRIDGE__.invoke('ping', {i})"};
  Kind echo{"bare echo answered by a script (the floor)", nullptr,
            "(i) => new Promise((resolve) => { window.__echoed = () => resolve(null); "
            "window.webkit.messageHandlers.echo.postMessage(String(i)); })"};
  Kind reply{"bare echo answered through its reply", nullptr,
             "(i) => window.webkit.messageHandlers.reply.postMessage(String(i)).then((a) => JSON.parse(a.slice(1)))"};
  Kind own_world{"bridge, posted from its own world", window_shell::kBridgeWorld,
                 "(i) => window.webkit.messageHandlers.zek.postMessage('{\"key\":\"" + key +
                     "\",\"args\":{\"i\":' + i + '},\"cmd\":\"ping\"}').catch((e) => JSON.parse(e.message.slice(1)))"};
  std::vector<Kind*> kinds = {&bridge, &echo, &reply, &own_world};

  // One block of each to warm up, left out of the figures.
  for (Kind* kind : kinds) {
    run_block(local_view, *kind);
    kind->block_medians.clear();
    kind->all.clear();
  }
  for (int block = 0; block < kBlocks; ++block) {
    // Each round starts with another kind, so that none always follows the same one.
    std::rotate(kinds.begin(), kinds.begin() + 1, kinds.end());
    for (Kind* kind : kinds) run_block(local_view, *kind);
  }

  std::printf("round trips from the page in %d alternating blocks of %d calls of each kind, in microseconds:\n",
              kBlocks, kCallsPerBlock);
  for (const Kind* kind : {&bridge, &echo, &reply, &own_world})
    std::printf("  %-54s median %6.1f  p99 %7.1f\n", kind->name, share_of(kind->all, 0.5), share_of(kind->all, 0.99));
  std::printf("ratios of the medians of blocks run side by side:\n");
  print_ratio("bridge / floor (target: at most 1.00)", bridge, echo);
  print_ratio("bare reply / floor", reply, echo);
  print_ratio("bridge from its own world / bare reply", own_world, reply);
  print_ratio("bridge / bridge from its own world", bridge, own_world);
  run_flood(local_view);
  (void)local_page.close();
  zek::testing::spin_for(100ms);
  return 0;
}

// The command bridge in the real engine: answers and rejections, unknown names, the key, the
// page's origin, the grants and events.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>

#include "platform/runtime/runtime.hpp"
#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/bridge.hpp"
#include "platform/window_shell/page_reports.hpp"
#include "tests/support/http_server.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::testing {
namespace {

using window_shell::Call;
using Origin = window_shell::GrantEntry::Origin;

// Commands of the tests' own program.
struct TestCommands {
  std::atomic<int> calls = 0;

  window_shell::CommandHandler handler() {
    return [this](Call& call) {
      ++calls;
      if (call.command == "ping") {
        call.responder.resolve(nullptr);
      } else if (call.command == "echo") {
        if (auto* bytes = std::get_if<window_shell::Bytes>(&call.arguments))
          call.responder.resolve({{"bytes", *bytes}});
        else
          call.responder.resolve(std::get<json::Value>(call.arguments));
      } else if (call.command == "fail") {
        call.responder.reject("the command failed: 晴川 \"quoted\" \\ </script>");
      } else if (call.command == "later") {
        runtime::spawn([responder = std::move(call.responder)]() mutable { responder.resolve("from a worker"); });
      } else if (call.command == "ordered") {
        json::OrderedValue answer;
        answer["zeta"] = "first";
        answer["alpha"] = nullptr;
        answer["notes"] = "";
        answer["nested"] = {{"z", 1}, {"a", 2}};
        runtime::spawn([responder = std::move(call.responder), answer]() mutable { responder.resolve_ordered(answer); });
      } else if (call.command == "twice") {
        call.responder.resolve(1);
        call.responder.resolve(2);
        call.responder.reject("third");
      } else if (call.command == "say") {
        auto text = window_shell::take_text(call, "text");
        if (text)
          call.responder.resolve(*text);
        else
          call.responder.reject(text.error());
      } else {
        return false;
      }
      return true;
    };
  }
};

class BridgeTest : public ShellTest {
 protected:
  window_shell::WebView local_page(ContextOptions options = {}) {
    build(std::move(options), commands_.handler());
    auto webview = main_webview(open_window("main", app_path("index.html")));
    EXPECT_TRUE(wait_for_page(webview, "zek://localhost/"));
    return webview;
  }
  window_shell::WebView remote_page(const std::string& address, ContextOptions options = {}) {
    build(std::move(options), commands_.handler());
    auto webview = main_webview(open_window("main", external(address)));
    EXPECT_TRUE(wait_for_page(webview, address));
    return webview;
  }

  TestCommands commands_;
};

LoopbackHttpServer remote_server() {
  return LoopbackHttpServer([](const HttpRequest&) { return HttpResponse::html("<!doctype html><p>remote page"); });
}

TEST_F(BridgeTest, AnswersReachThePageAsValuesAndRejectionsAsTheTextItself) {
  auto page = local_page();
  EXPECT_EQ(invoke_from(page, "ping"), ok(nullptr));
  json::Value sent = {{"list", {1, "two", nullptr, true, 2.5}}, {"text", "晴川 \u2028 \"q\""}, {"empty", json::Value::object()}};
  EXPECT_EQ(invoke_from(page, "echo", sent.dump()), ok(sent));
  EXPECT_EQ(invoke_from(page, "echo", "'a text'"), ok("a text"));
  EXPECT_EQ(invoke_from(page, "echo", "undefined"), ok(json::Value::object()));  // the default
  EXPECT_EQ(invoke_from(page, "fail"), error("the command failed: 晴川 \"quoted\" \\ </script>"));
  EXPECT_EQ(run_in(page, "try { await window.__ZEK_BRIDGE__.invoke('fail'); } catch (e) { return typeof e; }"),
            json::Value("string"));
  EXPECT_EQ(invoke_from(page, "later"), ok("from a worker"));
  EXPECT_EQ(invoke_from(page, "twice"), ok(1));
  // Raw bytes arrive as bytes.
  EXPECT_EQ(invoke_from(page, "echo", "new Uint8Array([0, 1, 127, 128, 255])"), ok({{"bytes", {0, 1, 127, 128, 255}}}));
  EXPECT_EQ(invoke_from(page, "echo", "new Uint8Array([9, 8, 7, 6]).subarray(1, 3)"), ok({{"bytes", {8, 7}}}));
  EXPECT_EQ(invoke_from(page, "echo", "new ArrayBuffer(0)"), ok({{"bytes", json::Value::array()}}));
  EXPECT_EQ(invoke_from(page, "say", "new Uint8Array([1])"),
            error("invalid args `text` for command `say`: command say expected a value for key text but the IPC call "
                  "used a bytes payload"));
}

TEST_F(BridgeTest, OrderedAnswersKeepTheOrderInWhichTheirMembersWereAdded) {
  auto page = local_page();
  EXPECT_EQ(run_in(page, "return JSON.stringify(await window.__ZEK_BRIDGE__.invoke('ordered'));"),
            json::Value(R"({"zeta":"first","alpha":null,"notes":"","nested":{"z":1,"a":2}})"));
}

TEST_F(BridgeTest, ManyCallsInFlightEachGetTheirOwnAnswer) {
  auto page = local_page();
  auto answers = run_in(page, R"(
    const calls = [];
    for (let i = 0; i < 200; i++) calls.push(window.__ZEK_BRIDGE__.invoke(i % 2 ? 'echo' : 'later', {i}));
    return await Promise.all(calls);)");
  ASSERT_TRUE(answers) << answers.error();
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ((*answers)[i], i % 2 ? json::Value({{"i", i}}) : json::Value("from a worker")) << i;
}

TEST_F(BridgeTest, CallsMadeAtDocumentStartOrFromWithinAHandOverAreAnswered) {
  build({}, commands_.handler());
  // The two halves of the bridge start in either order; a call may come before the second.
  auto page = main_webview(open_window("main", app_path("index.html"),
                                       {{"window.early = window.__ZEK_BRIDGE__.invoke('echo', {early: 1});",
                                         window_shell::Frames::MainOnly}}));
  ASSERT_TRUE(wait_for_page(page, "zek://localhost/"));
  EXPECT_EQ(run_in(page, "return await window.early;"), json::Value({{"early", 1}}));
  // A page script that listens to the bridge's own events and calls while one is dispatched.
  EXPECT_EQ(run_in(page, R"(
    let inner;
    window.addEventListener('zek-bridge-call', () => { inner ??= window.__ZEK_BRIDGE__.invoke('echo', {inner: 1}); });
    const outer = await window.__ZEK_BRIDGE__.invoke('echo', {outer: 1});
    return [outer, await inner];)"),
            json::Value::parse(R"([{"outer":1},{"inner":1}])"));
}

TEST_F(BridgeTest, NamesThatNoHandlerTakesAreNotFound) {
  auto page = local_page();
  for (std::string name : {"Get_Mode", "get_mode ", "", "ping\n", "晴川"})
    EXPECT_EQ(invoke_from(page, name), error("Command " + name + " not found")) << name;
  EXPECT_EQ(commands_.calls, 5);
}

TEST_F(BridgeTest, WithEmptyGrantsEveryFamilyCommandIsRefusedEvenToTheLocalPage) {
  auto page = local_page();
  for (std::string name : {"plugin:window|close", "plugin:event|listen", "plugin:opener|open_url", "plugin:x"})
    EXPECT_EQ(invoke_from(page, name), error("Command " + name + " not allowed by ACL")) << name;
  EXPECT_EQ(commands_.calls, 0);
}

TEST_F(BridgeTest, RemotePagesAreRefusedProgramAndFamilyCommands) {
  auto server = remote_server();
  auto page = remote_page(server.base_url() + "/page");
  EXPECT_EQ(invoke_from(page, "ping"), error("Command ping not allowed by ACL"));
  EXPECT_EQ(invoke_from(page, "no_such_command"), error("Command no_such_command not allowed by ACL"));
  EXPECT_EQ(invoke_from(page, "plugin:window|close"), error("Command plugin:window|close not allowed by ACL"));
  EXPECT_EQ(commands_.calls, 0);
}

TEST_F(BridgeTest, TheLocalPageInAChildWebViewIsRemote) {
  auto page = local_page();
  auto window = app_->handle().get_window("main");
  ASSERT_TRUE(window);
  auto child = add_child_and_wait(*window, {"panel", app_path("index.html")}, {0, 0}, {300, 200});
  ASSERT_TRUE(child) << child.error().text();
  ASSERT_TRUE(wait_for_page(*child, "zek://localhost/"));
  EXPECT_EQ(invoke_from(*child, "ping"), error("Command ping not allowed by ACL"));
  EXPECT_EQ(invoke_from(page, "ping"), ok(nullptr));
  EXPECT_EQ(commands_.calls, 1);
}

TEST_F(BridgeTest, ARemotePageCannotNavigateIntoTheLocalScheme) {
  auto server = remote_server();
  auto page = remote_page(server.base_url() + "/page");
  for (std::string how : {"location.href = 'zek://localhost/index.html'", "location.replace('zek://localhost/')",
                          "document.body.innerHTML = '<a id=l href=\"zek://localhost/\">x</a>'; l.click()"}) {
    ASSERT_TRUE(run_in(page, how + "; return null;")) << how;
    spin_for(500ms);
    EXPECT_EQ(webkit_web_view_get_uri(native_view(page)), server.base_url() + "/page") << how;
  }
  EXPECT_EQ(invoke_from(page, "ping"), error("Command ping not allowed by ACL"));
}

TEST_F(BridgeTest, LocalPagesMayNavigateWithinTheLocalSchemeAndOutOfIt) {
  auto page = local_page({.files = {{"/index.html", "<p>index"}, {"/other.html", "<p>other"}}});
  ASSERT_TRUE(run_in(page, "location.href = 'other'; return null;"));
  ASSERT_TRUE(wait_for_page(page, "zek://localhost/other"));
  EXPECT_EQ(invoke_from(page, "ping"), ok(nullptr));

  auto server = remote_server();
  ASSERT_TRUE(run_in(page, "location.href = " + json::Value(server.base_url() + "/away").dump() + "; return null;"));
  ASSERT_TRUE(wait_for_page(page, server.base_url() + "/away"));
  EXPECT_EQ(invoke_from(page, "ping"), error("Command ping not allowed by ACL"));
}

// Waits, in the bridge's own script world, until the bridge has handled what was posted before: a
// refused call posted after it is answered later.
std::string await_the_bridge(const window_shell::WebView& page) {
  return "await window.webkit.messageHandlers.zek.postMessage('{\"key\":\"" + page.app().state()->bridge_key +
         "\",\"cmd\":\"plugin:sync\",\"args\":null}').catch(() => {});";
}

// Posts a message in the bridge's own script world, where no page script can reach (only a leak
// could), and gives whether its Promise had settled once the bridge had handled it.
std::expected<json::Value, std::string> post_in_bridge_world(const window_shell::WebView& page,
                                                             const std::string& message_js) {
  return run_in_world(page, window_shell::kBridgeWorld,
                      "let settled = false; window.webkit.messageHandlers.zek.postMessage(" + message_js +
                          ").then(() => { settled = true; }, () => { settled = true; });" + await_the_bridge(page) +
                          "return settled;");
}

const std::string kMalformedLine = "the bridge ignored a page message that is not a well-formed call\n";
const std::string kMalformedNotice =
    "leaving out further lines about page messages that are not well-formed calls from the web view `main`; their "
    "number follows at most once every 60 s\n";

TEST_F(BridgeTest, AForgedOrMissingKeyGetsNoAnswerAndOneLineThatShowsNoKey) {
  auto page = local_page();
  const std::string real_key = app_->handle().state()->bridge_key;
  const std::string forged(64, 'a');
  struct Case {
    const char* what;
    std::string message;
  };
  std::vector<Case> cases = {
      {"forged key", "JSON.stringify({cmd: 'ping', key: '" + forged + "', args: {}})"},
      {"missing key", "JSON.stringify({cmd: 'ping', key: '', args: {}})"},
      {"key prefix", "JSON.stringify({cmd: 'ping', key: '" + real_key.substr(0, 63) + "', args: {}})"},
      {"key and more", "JSON.stringify({cmd: 'ping', key: '" + real_key + "0', args: {}})"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    auto settled = post_in_bridge_world(page, c.message);
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(settled, json::Value(false)) << c.what;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << c.what << ": " << printed;
    EXPECT_NE(printed.find("key does not match"), std::string::npos) << printed;
    EXPECT_EQ(printed.find(real_key.substr(0, 16)), std::string::npos) << printed;
    EXPECT_EQ(printed.find("aaaaaaaaaaaaaaaa"), std::string::npos) << printed;
  }
  EXPECT_EQ(commands_.calls, 0);
  // The same message with the real key goes through.
  EXPECT_EQ(invoke_from(page, "ping"), ok(nullptr));
}

TEST_F(BridgeTest, MalformedMessagesAreIgnored) {
  auto page = local_page();
  const std::string key = app_->handle().state()->bridge_key;
  const std::string deep = "'['.repeat(200000) + ']'.repeat(200000)";
  std::vector<std::string> messages = {
      "true",
      "({cmd: 'ping'})",
      "'not json'",
      "JSON.stringify([1, 2])",
      "JSON.stringify({cmd: 'ping', key: '" + key + "'})",
      "JSON.stringify({cmd: 'ping', key: '" + key + "', args: {}, bytes: ''})",
      "JSON.stringify({cmd: 'ping', key: '" + key + "', args: {}, extra: 1})",
      "JSON.stringify({cmd: 7, key: '" + key + "', args: {}})",
      "JSON.stringify({cmd: 'ping', key: '" + key + "', bytes: 'not base64!'})",
      "'{\"cmd\":\"x\",\"cmd\":\"ping\",\"key\":\"" + key + "\",\"args\":{}}'",
      "'{\"cmd\":\"ping\",\"key\":\"" + key + "\",\"args\":{}} trailing'",
      // Nested too deeply: once it ended the client, with no key or with the right one.
      "'{\"cmd\":\"ping\",\"key\":\"\",\"args\":' + " + deep + " + '}'",
      "'{\"cmd\":\"ping\",\"key\":\"" + key + "\",\"args\":' + " + deep + " + '}'",
  };
  // The first few each have their line, then one says that the rest are left out.
  for (std::size_t i = 0; i < messages.size(); ++i) {
    ::testing::internal::CaptureStderr();
    auto settled = post_in_bridge_world(page, messages[i]);
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(settled, json::Value(false)) << messages[i];
    std::string expected = i < window_shell::kPageReportsInFull    ? kMalformedLine
                           : i == window_shell::kPageReportsInFull ? kMalformedNotice
                                                                   : "";
    EXPECT_EQ(printed, expected) << messages[i];
  }
  EXPECT_EQ(commands_.calls, 0);
  EXPECT_EQ(invoke_from(page, "ping"), ok(nullptr));
}

// A page of the server, where the bridge's own half takes any call text a page script hands it.
TEST_F(BridgeTest, APageFloodingTheBridgeWritesAFewLinesAndLocalPagesAreStillAnswered) {
  auto server = remote_server();
  build({}, commands_.handler());
  auto flooding = main_webview(open_window("remote", external(server.base_url() + "/")));
  ASSERT_TRUE(wait_for_page(flooding, server.base_url()));
  auto local = main_webview(open_window("main", app_path("index.html")));
  ASSERT_TRUE(wait_for_page(local, "zek://localhost/"));

  ::testing::internal::CaptureStderr();
  // The bridge handles a page's messages in order: the refusal of the last comes after the rest.
  auto refused = run_in(flooding, R"(
    for (let i = 0; i < 20000; i++)
      window.dispatchEvent(new CustomEvent('zek-bridge-call', {detail: i + ',not a call', cancelable: true}));
    return await window.__ZEK_BRIDGE__.invoke('ping').catch((reason) => reason);)", 120s);
  auto answered = invoke_from(local, "ping");
  std::string printed = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(refused, json::Value("Command ping not allowed by ACL"));
  EXPECT_EQ(answered, ok(nullptr));
  std::string expected;
  for (unsigned i = 0; i < window_shell::kPageReportsInFull; ++i) expected += kMalformedLine;
  expected += std::string(kMalformedNotice).replace(kMalformedNotice.find("`main`"), 6, "`remote`");
  EXPECT_EQ(printed, expected);
  EXPECT_LT(printed.size(), 4096u);
  EXPECT_EQ(commands_.calls, 1);
}

TEST_F(BridgeTest, RepliesThatGetNoAnswerAreHeldWithinTheirBound) {
  auto page = local_page();
  ::testing::internal::CaptureStderr();
  auto settled = run_in_world(page, window_shell::kBridgeWorld,
                              "const settled = []; for (let i = 0; i <= " +
                                  std::to_string(window_shell::HeldReplies::kBound) +
                                  "; i++) window.webkit.messageHandlers.zek.postMessage('not json')"
                                  "  .then((answer) => settled.push([i, answer ?? null]));" +
                                  await_the_bridge(page) + "return settled;");
  (void)::testing::internal::GetCapturedStderr();
  // Only the oldest was let go, beyond the bound, and it settled with no answer.
  EXPECT_EQ(settled, json::Value::parse("[[0, null]]"));
}

TEST_F(BridgeTest, ACallWithLoneSurrogatesIsAnsweredWithReplacementCharacters) {
  auto page = local_page();
  EXPECT_EQ(invoke_from(page, "echo", R"({x: '\ud83d', y: 'a\udc00', z: '\ud83d\ude00', '\udbff': 1})"),
            ok({{"x", "\uFFFD"}, {"y", "a\uFFFD"}, {"z", "\U0001F600"}, {"\uFFFD", 1}}));
}

// Each frame tells its parent what it can reach.
constexpr const char* kFrameReport =
    "<!doctype html><script>parent.postMessage({webkit: typeof window.webkit, "
    "bridge: '__ZEK_BRIDGE__' in window}, '*');</script>";

TEST_F(BridgeTest, NeitherPageScriptsNorAnyFrameCanPostToTheBridge) {
  LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse::html(kFrameReport); });
  std::string srcdoc = json::Value(std::string(kFrameReport)).dump();  // a quoted attribute value
  auto page = local_page({.files = {
                              {"/index.html",
                               "<!doctype html><script>window.reports = [];"
                               "addEventListener('message', (event) => reports.push(event.data));</script>"
                               "<iframe src='frame.html'></iframe><iframe src='" + server.base_url() + "/frame'></iframe>"
                               "<iframe srcdoc=" + srcdoc + "></iframe>"},
                              {"/frame.html", kFrameReport},
                          }});
  ASSERT_TRUE(spin_until([&] { return run_in(page, "return reports.length;") == json::Value(3); }));
  json::Value nothing = {{"webkit", "undefined"}, {"bridge", false}};
  EXPECT_EQ(run_in(page, "return reports;"), json::Value({nothing, nothing, nothing}));
  // Nor can the page's own scripts in the main frame: only the bridge's own half sees the handler.
  EXPECT_EQ(run_in(page, "return typeof window.webkit;"), json::Value("undefined"));
  EXPECT_EQ(invoke_from(page, "ping"), ok(nullptr));
}

TEST_F(BridgeTest, MessagesTooLongAreDroppedUnreadWhileTheMainLoopGoesOn) {
  auto page = local_page();
  struct Watch {
    int ticks = 0;
    long peak_kib = 0;
    static long resident_kib() {
      std::ifstream status("/proc/self/status");
      for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
      return 0;
    }
  } watch;
  const long before_kib = Watch::resident_kib();
  guint timer = g_timeout_add(10, [](gpointer data) -> gboolean {
    auto& watch = *static_cast<Watch*>(data);
    ++watch.ticks;
    watch.peak_kib = std::max(watch.peak_kib, Watch::resident_kib());
    return G_SOURCE_CONTINUE;
  }, &watch);

  ::testing::internal::CaptureStderr();
  auto started = std::chrono::steady_clock::now();
  auto answered = run_in(page, R"(
    const big = 'x'.repeat(10 * 1024 * 1024);
    for (let i = 0; i < 30; i++) window.__ZEK_BRIDGE__.invoke('echo', big).then(() => { window.echoed = true; });
    return await window.__ZEK_BRIDGE__.invoke('ping');)", 120s);
  auto lasted = std::chrono::steady_clock::now() - started;
  std::string printed = ::testing::internal::GetCapturedStderr();
  g_source_remove(timer);

  EXPECT_EQ(answered, json::Value(nullptr));
  EXPECT_EQ(run_in(page, "return window.echoed === undefined;"), json::Value(true));
  EXPECT_EQ(commands_.calls, 1);
  // A line for each of the first few, naming the length of the message it would have been, then
  // one for the rest.
  const std::string around = R"({"key":")" + app_->handle().state()->bridge_key + R"(","args":"","cmd":"echo"})";
  const std::string line = "the bridge dropped a page message of " + std::to_string(10 * 1024 * 1024 + around.size()) +
                           " characters unread: more than 1048576\n";
  std::string expected;
  for (unsigned i = 0; i < window_shell::kPageReportsInFull; ++i) expected += line;
  expected += "leaving out further lines about page messages dropped for their length from the web view `main`; "
              "their number follows at most once every 60 s\n";
  EXPECT_EQ(printed, expected);
  // The main loop kept serving its timer (at a tenth of its rate, allowing for a loaded
  // machine), and the flood never reached this process's memory.
  EXPECT_GE(watch.ticks, std::chrono::duration_cast<std::chrono::milliseconds>(lasted).count() / 100);
  EXPECT_LT(watch.peak_kib - before_kib, 128 * 1024);
}

// What a page that the engine made itself at a local address gets: no commands, and no way to the
// real local page by reloading (that would be a way into the local scheme from a page that is not
// local).
void expect_error_page_is_not_local(const window_shell::WebView& page) {
  ASSERT_TRUE(wait_for_page(page, "zek://localhost/index.html"));
  EXPECT_EQ(invoke_from(page, "ping"), json::Value({{"error", "Command ping not allowed by ACL"}}));

  // The reload's navigation decision: an emission hook sees it asked before any handler runs, and
  // a handler connected after the shell's runs only when the shell lets the navigation through.
  struct Decision {
    WebKitWebView* view;
    bool asked = false;
    bool let_through = false;
  } decision{native_view(page)};
  const guint signal = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  const gulong hook = g_signal_add_emission_hook(
      signal, 0,
      [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
        auto& decision = *static_cast<Decision*>(data);
        if (g_value_get_object(&values[0]) == decision.view &&
            g_value_get_enum(&values[2]) == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
          decision.asked = true;
        return TRUE;
      },
      &decision, nullptr);
  const gulong after_shell = g_signal_connect(
      decision.view, "decide-policy",
      G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType type, gpointer data) -> gboolean {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) static_cast<Decision*>(data)->let_through = true;
        return FALSE;
      }),
      &decision);
  webkit_web_view_reload(decision.view);
  EXPECT_TRUE(spin_until([&] { return decision.asked; }));
  g_signal_handler_disconnect(decision.view, after_shell);
  g_signal_remove_emission_hook(signal, hook);
  EXPECT_FALSE(decision.let_through);
  EXPECT_EQ(run_in(page, "return document.title;"), json::Value(""));
  EXPECT_EQ(invoke_from(page, "ping"), json::Value({{"error", "Command ping not allowed by ACL"}}));
}

TEST_F(BridgeTest, AnErrorPageAfterAFirstLoadRedirectedIntoTheLocalSchemeIsNotLocal) {
  // The engine does not follow the redirect and commits its error page at the local address.
  LoopbackHttpServer server([](const HttpRequest&) {
    return HttpResponse{302, {{"Location", "zek://localhost/index.html"}}, ""};
  });
  build({}, commands_.handler());
  expect_error_page_is_not_local(main_webview(open_window("main", external(server.base_url() + "/"))));
  EXPECT_EQ(commands_.calls, 0);
}

TEST_F(BridgeTest, AnErrorPageOfTheLocalSchemeIsNotLocal) {
  build({.files = {{"/notes.txt", "no page here"}}}, commands_.handler());
  expect_error_page_is_not_local(main_webview(open_window("main", app_path("index.html"))));
  EXPECT_EQ(commands_.calls, 0);
}

TEST_F(BridgeTest, GrantsAdmitFamilyCommandsAndEventsReachSubscribedPagesOnly) {
  ContextOptions options;
  options.grants.allowed_commands["plugin:event|listen"] = {grant_everywhere(Origin::Local)};
  options.grants.allowed_commands["plugin:event|unlisten"] = {grant_everywhere(Origin::Local)};
  options.grants.allowed_commands["plugin:opener|open_url"] = {grant_everywhere(Origin::Local)};
  auto page = local_page(std::move(options));
  EXPECT_EQ(invoke_from(page, "plugin:opener|open_url", "{url: 'http://127.0.0.1/'}"),
            error("Command plugin:opener|open_url not found"));

  auto subscribed = run_in(page, R"(
    window.seen = [];
    const handler = window.__ZEK_BRIDGE__.transformCallback((event) => window.seen.push(event));
    window.eventId = await window.__ZEK_BRIDGE__.invoke('plugin:event|listen',
                                                       {event: 'zek:update-available', target: {kind: 'Any'}, handler});
    return typeof window.eventId;)");
  ASSERT_EQ(subscribed, json::Value("number"));
  EXPECT_EQ(invoke_from(page, "plugin:event|listen", "{event: 'e', handler: 'seven'}"),
            error("invalid args `handler` for command `plugin:event|listen`: invalid type: string \"seven\", expected f64"));

  // Emitted from a worker, as the update check does.
  json::Value payload = {{"current", "0.2.0"}, {"notes", ""}, {"version", "0.3.0"}};
  auto app = app_->handle();
  runtime::spawn([&] {
    EXPECT_TRUE(app.emit("zek:update-available", payload));
    EXPECT_TRUE(app.emit("zek:other", payload));
  }).join();
  ASSERT_TRUE(spin_until([&] { return run_in(page, "return window.seen.length;") == json::Value(1); }));
  auto seen = run_in(page, "return window.seen[0];");
  ASSERT_TRUE(seen);
  EXPECT_EQ((*seen)["event"], "zek:update-available");
  EXPECT_EQ((*seen)["payload"], payload);
  EXPECT_EQ((*seen)["id"], *run_in(page, "return window.eventId;"));

  EXPECT_EQ(run_in(page, "return await window.__ZEK_BRIDGE__.invoke('plugin:event|unlisten', "
                         "{event: 'zek:update-available', eventId: window.eventId});"),
            json::Value(nullptr));
  EXPECT_TRUE(app.emit("zek:update-available", payload));
  spin_for(300ms);
  EXPECT_EQ(run_in(page, "return window.seen.length;"), json::Value(1));
}

TEST_F(BridgeTest, WithoutGrantsNoPageCanSubscribeSoEmitReachesNone) {
  auto page = local_page();
  ASSERT_TRUE(run_in(page, R"(
    window.seen = [];
    const handler = window.__ZEK_BRIDGE__.transformCallback((event) => window.seen.push(event));
    try { await window.__ZEK_BRIDGE__.invoke('plugin:event|listen', {event: 'zek:update-available', handler}); }
    catch (e) { window.refusal = e; }
    return null;)"));
  EXPECT_EQ(run_in(page, "return window.refusal;"), json::Value("Command plugin:event|listen not allowed by ACL"));
  EXPECT_TRUE(app_->handle().emit("zek:update-available", {{"version", "0.3.0"}}));
  spin_for(300ms);
  EXPECT_EQ(run_in(page, "return window.seen.length;"), json::Value(0));
}

TEST_F(BridgeTest, GrantEntriesHoldByOriginAddressAndLabel) {
  auto server = remote_server();
  ContextOptions options;
  window_shell::GrantEntry remote;
  remote.origin = Origin::Remote;
  remote.remote_urls = {server.base_url() + "/*"};
  remote.webview_labels = {"ma*"};
  options.grants.allowed_commands["ping"] = {remote};
  window_shell::GrantEntry elsewhere = remote;
  elsewhere.remote_urls = {"https://elsewhere.example/*"};
  options.grants.allowed_commands["echo"] = {elsewhere};
  options.grants.denied_commands["say"] = {remote};
  options.grants.allowed_commands["say"] = {remote};
  auto page = remote_page(server.base_url() + "/page", std::move(options));
  EXPECT_EQ(invoke_from(page, "ping"), ok(nullptr));
  EXPECT_EQ(invoke_from(page, "echo"), error("Command echo not allowed by ACL"));
  EXPECT_EQ(invoke_from(page, "say", "{text: 'x'}"), error("Command say not allowed by ACL"));
}

TEST_F(BridgeTest, WithAnAppManifestTheProgramsCommandsNeedAGrantFromLocalPagesToo) {
  ContextOptions options;
  options.grants.has_app_manifest = true;
  options.grants.allowed_commands["echo"] = {grant_everywhere(Origin::Local)};
  auto page = local_page(std::move(options));
  EXPECT_EQ(invoke_from(page, "ping"), error("Command ping not allowed by ACL"));
  EXPECT_EQ(invoke_from(page, "echo", "{a: 1}"), ok({{"a", 1}}));
}

TEST_F(BridgeTest, TheBridgeObjectKeepsItsKeyHidden) {
  auto page = local_page();
  const std::string key = app_->handle().state()->bridge_key;
  auto seen = run_in(page, R"(
    const bridge = window.__ZEK_BRIDGE__;
    const descriptor = Object.getOwnPropertyDescriptor(window, '__ZEK_BRIDGE__');
    window.__ZEK_BRIDGE__ = 1;
    return {
      enumerable: Object.keys(window).includes('__ZEK_BRIDGE__'),
      writable: descriptor.writable, configurable: descriptor.configurable,
      same: window.__ZEK_BRIDGE__ === bridge,
      members: Object.keys(bridge).sort(),
      metadata: bridge.metadata, pattern: bridge.pattern,
      src: bridge.convertFileSrc('/a b/c.png'),
      text: JSON.stringify(bridge) + Object.values(bridge).map(String).join(''),
    };)");
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_EQ((*seen)["enumerable"], false);
  EXPECT_EQ((*seen)["writable"], false);
  EXPECT_EQ((*seen)["configurable"], false);
  EXPECT_EQ((*seen)["same"], true);
  EXPECT_EQ((*seen)["members"], json::Value({"convertFileSrc", "invoke", "metadata", "pattern", "runCallback",
                                             "transformCallback", "unregisterCallback"}));
  EXPECT_EQ((*seen)["metadata"], json::Value::parse(R"({"currentWindow":{"label":"main"},
                                                      "currentWebview":{"windowLabel":"main","label":"main"}})"));
  EXPECT_EQ((*seen)["pattern"], json::Value({{"pattern", "brownfield"}}));
  EXPECT_EQ((*seen)["src"], "asset://localhost/%2Fa%20b%2Fc.png");
  EXPECT_EQ((*seen)["text"].get<std::string>().find(key), std::string::npos);
}

}  // namespace
}  // namespace zek::testing

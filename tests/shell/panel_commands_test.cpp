// The panel view commands from a local page in the real engine: the panel at its bounds showing a
// loopback server's page, replacement, moves, closes, the checks in their order, overlapping
// calls, and what a panel changes for pages and for set_mode.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/window_shell/app_state.hpp"
#include "tests/shell/command_page.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/http_server.hpp"

namespace zek::shell::testing {
namespace {

using zek::testing::allocated_as;
using zek::testing::allocation_of;
using zek::testing::describe;
using zek::testing::HttpRequest;
using zek::testing::HttpResponse;
using zek::testing::LoopbackHttpServer;
using zek::testing::native_view;
using zek::testing::native_window;
using zek::testing::run_in;
using zek::testing::spin_until;
using zek::testing::wait_for_page;
using namespace std::chrono_literals;

// Every path is a page whose title names the path.
LoopbackHttpServer page_server() {
  // No address is given, so the server takes its default one.
  return LoopbackHttpServer([](const HttpRequest& request) {
    return HttpResponse::html("<!doctype html><title>page " + request.target + "</title><p>remote");
  });
}

// JSON-encodes the text so it can be spliced into a JavaScript literal.
std::string quoted(const std::string& text) { return json(text).dump(); }

class PanelCommandsTest : public CommandPageTest {
 protected:
  // Empty when no web view labelled "zek-panel" exists.
  std::optional<window_shell::WebView> panel() const { return app_->handle().get_webview("zek-panel"); }

  // The labels in the main window's table and how many child widgets its overlay still holds.
  std::vector<std::string> labels() const {
    std::vector<std::string> found;
    for (const auto& webview : app_->handle().get_window("main")->webviews()) found.push_back(webview.label());
    return found;
  }
  int child_widgets() const {
    // The window's bin child is the overlay; one child is the main web view, so it is subtracted.
    auto* overlay = gtk_bin_get_child(GTK_BIN(native_window(*app_->handle().get_window("main"))));
    GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
    int count = static_cast<int>(g_list_length(children)) - 1;  // the window's own web view
    g_list_free(children);
    return count;
  }
  // Exactly the panels there should be, in the table and on the screen (closed widgets go once
  // the main thread has got to them).
  bool holds_panels(int count) const {
    // Any count other than 1 expects "main" alone; the table is checked at once while the widget
    // count is polled for up to 5s.
    std::vector<std::string> expected{"main"};
    if (count == 1) expected.push_back("zek-panel");
    return labels() == expected && spin_until([&] { return child_widgets() == count; }, 5s);
  }
  // The address the web view's page was opened with, once its load has ended. Nothing listens
  // on port 9: the engine's error page commits as about:blank, and the back-forward item keeps
  // the address that was asked for. Before the load ends the engine may report either.
  static std::string opened_address(const window_shell::WebView& webview) {
    WebKitWebView* view = native_view(webview);
    spin_until([&] {
      return !window_shell::AppState::state_of(webview)->committed_uri.empty() && !webkit_web_view_is_loading(view);
    });
    // The original URI is read because the error page commits as about:blank; with no current item
    // the result is empty.
    auto* item = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
    return item ? webkit_back_forward_list_item_get_original_uri(item) : "";
  }
  // Builds the text of a JavaScript object literal, with the bounds as integers.
  static std::string open_args(const std::string& url, int x, int y, int w, int h) {
    return "{url: " + quoted(url) + ", x: " + std::to_string(x) + ", y: " + std::to_string(y) +
           ", w: " + std::to_string(w) + ", h: " + std::to_string(h) + "}";
  }
};

TEST_F(PanelCommandsTest, OpenShowsThePageAtItsBoundsAndASecondOpenReplacesThePanel) {
  auto server = page_server();
  auto page = open_local_page();
  // "/a/../one" checks that the panel gets the parsed address, "/one".
  EXPECT_EQ(call(page, "panel_webview_open", open_args(server.base_url() + "/a/../one", 0, 0, 400, 300)), ok());
  auto first = panel();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->window_label(), "main");
  EXPECT_TRUE(allocated_as(*first, 0, 0, 400, 300)) << describe(allocation_of(*first));
  // The address as the URL parser gives it.
  ASSERT_TRUE(wait_for_page(*first, server.base_url() + "/one"));
  EXPECT_EQ(run(*first, "return document.title;"), json("page /one"));
  EXPECT_TRUE(holds_panels(1));

  // Another address and other bounds: a fresh panel, the old one gone.
  EXPECT_EQ(call(page, "panel_webview_open", open_args(server.base_url() + "/two", 10, 20, 300, 200)), ok());
  auto second = panel();
  ASSERT_TRUE(second);
  EXPECT_TRUE(allocated_as(*second, 10, 20, 300, 200)) << describe(allocation_of(*second));
  // The replaced panel's native view is gone once its destruction has been handled.
  EXPECT_TRUE(spin_until([&] { return native_view(*first) == nullptr; }));
  EXPECT_TRUE(holds_panels(1));
  ASSERT_TRUE(wait_for_page(*second, server.base_url() + "/two"));
  EXPECT_EQ(run(*second, "return document.title;"), json("page /two"));
}

TEST_F(PanelCommandsTest, BoundsMoveAndResizeThePanelWhichKeepsThemWhenTheWindowResizes) {
  auto page = open_local_page();
  // Upper-case host and no path; nothing listens on port 9, so only the address asked for can be
  // checked.
  ASSERT_EQ(call(page, "panel_webview_open", open_args("http://LOCALHOST:9", 0, 0, 400, 300)), ok());
  ASSERT_TRUE(panel());
  EXPECT_EQ(opened_address(*panel()), "http://localhost:9/");  // as the URL parser gives it
  // y 40.4 ends up as 40 in the allocation, and the extra key is not looked at.
  EXPECT_EQ(call(page, "panel_webview_bounds", "{x: 30, y: 40.4, w: 250, h: 150, other: 'ignored'}"), ok());
  EXPECT_TRUE(allocated_as(*panel(), 30, 40, 250, 150)) << describe(allocation_of(*panel()));

  // The main page fills the resized window while the panel keeps its own absolute bounds.
  gtk_window_resize(native_window(*app_->handle().get_window("main")), 1000, 700);
  ASSERT_TRUE(allocated_as(page, 0, 0, 1000, 700)) << describe(allocation_of(page));
  EXPECT_TRUE(allocated_as(*panel(), 30, 40, 250, 150)) << describe(allocation_of(*panel()));

  // No range test: what the window shell makes of these is its own.
  EXPECT_EQ(call(page, "panel_webview_bounds", "{x: -15, y: 1e300, w: -10, h: 0}"), ok());
  EXPECT_TRUE(holds_panels(1));

  // The close looks at no argument; a second close finds no panel.
  EXPECT_EQ(call(page, "panel_webview_close", "new Uint8Array([1, 2])"), ok());
  EXPECT_FALSE(panel());
  EXPECT_TRUE(holds_panels(0));
  EXPECT_EQ(call(page, "panel_webview_close"), ok());
}

TEST_F(PanelCommandsTest, WithoutAPanelBoundsAndCloseAnswerNullWhateverTheNumbers) {
  auto page = open_local_page();
  // Without a panel, bounds do nothing and answer null, even negative ones.
  EXPECT_EQ(call(page, "panel_webview_bounds", "{x: -1, y: -2, w: -3, h: -4}"), ok());
  EXPECT_EQ(call(page, "panel_webview_bounds", "{x: 0, y: 0, w: 0, h: 0}"), ok());
  EXPECT_EQ(call(page, "panel_webview_close"), ok());
  EXPECT_TRUE(holds_panels(0));
}

// The command, the JavaScript text of its arguments, and the exact error it must answer.
struct RefusedCall {
  const char* command;
  const char* args_js;
  std::string error;
};

// E.g. missing("url", "panel_webview_open") gives "invalid args `url` for command
// `panel_webview_open`: command panel_webview_open missing required key url".
std::string invalid_args(const std::string& key, const std::string& command, const std::string& detail) {
  return "invalid args `" + key + "` for command `" + command + "`: " + detail;
}
std::string missing(const std::string& key, const std::string& command) {
  return invalid_args(key, command, "command " + command + " missing required key " + key);
}
// The detail given when the arguments come as raw bytes instead of an object.
std::string bytes_for(const std::string& key, const std::string& command) {
  return invalid_args(key, command,
                      "command " + command + " expected a value for key " + key +
                          " but the IPC call used a bytes payload");
}

const std::string kOpen = "panel_webview_open";
const std::string kBounds = "panel_webview_bounds";
const std::string kExternal = "open_external";
const std::string kOnlyHttp = "仅支持 http(s) 链接";

// Rows run from argument errors to the scheme test (lower-case only, no leading blank,
// "http:/host" refused) and then URL parser errors; an array counts as missing url, and bounds
// report x first.
const RefusedCall kRefusedCalls[] = {
    {"panel_webview_open", "{}", missing("url", kOpen)},
    {"panel_webview_open", "[1, 2]", missing("url", kOpen)},
    {"panel_webview_open", "new Uint8Array([1])", bytes_for("url", kOpen)},
    {"panel_webview_open", "{url: 5, x: 0, y: 0, w: 1, h: 1}",
     invalid_args("url", kOpen, "invalid type: integer `5`, expected a string")},
    {"panel_webview_open", "{url: 'https://h/', x: '10', y: 0, w: 1, h: 1}",
     invalid_args("x", kOpen, "invalid type: string \"10\", expected f64")},
    {"panel_webview_open", "{url: 'https://h/', x: 0, y: null, w: 1, h: 1}",
     invalid_args("y", kOpen, "invalid type: null, expected f64")},
    {"panel_webview_open", "{url: 'https://h/', x: 0, y: 0, w: true, h: 1}",
     invalid_args("w", kOpen, "invalid type: boolean `true`, expected f64")},
    {"panel_webview_open", "{url: 'https://h/', x: 0, y: 0, w: 1, h: []}",
     invalid_args("h", kOpen, "invalid type: sequence, expected f64")},
    // Arguments come before the address test.
    {"panel_webview_open", "{url: 'ftp://host', x: 0, y: 0, w: 1}", missing("h", kOpen)},
    {"panel_webview_open", "{url: 'HTTP://host', x: 0, y: 0, w: 1, h: 1}", kOnlyHttp},
    {"panel_webview_open", "{url: ' http://host', x: 0, y: 0, w: 1, h: 1}", kOnlyHttp},
    {"panel_webview_open", "{url: 'ftp://host', x: 0, y: 0, w: 1, h: 1}", kOnlyHttp},
    {"panel_webview_open", "{url: 'http:/host', x: 0, y: 0, w: 1, h: 1}", kOnlyHttp},
    {"panel_webview_open", "{url: 'https://', x: 0, y: 0, w: 1, h: 1}", "empty host"},
    {"panel_webview_open", "{url: 'http://127.0.0.1:99999/', x: 0, y: 0, w: 1, h: 1}", "invalid port number"},
    {"panel_webview_open", "{url: 'http://[::1/', x: 0, y: 0, w: 1, h: 1}", "invalid IPv6 address"},
    {"panel_webview_open", "{url: 'http://a<b/', x: 0, y: 0, w: 1, h: 1}", "invalid domain character"},
    {"panel_webview_bounds", "{}", missing("x", kBounds)},
    {"panel_webview_bounds", "{x: 1, y: 2, w: 3}", missing("h", kBounds)},
    {"panel_webview_bounds", "{x: 1, y: {}, w: 3, h: 4}", invalid_args("y", kBounds, "invalid type: map, expected f64")},
    {"panel_webview_bounds", "new Uint8Array([1])", bytes_for("x", kBounds)},
    {"open_external", "{}", missing("url", kExternal)},
    {"open_external", "{url: 5}", invalid_args("url", kExternal, "invalid type: integer `5`, expected a string")},
    {"open_external", "{url: null}", invalid_args("url", kExternal, "invalid type: null, expected a string")},
    {"open_external", "new Uint8Array([1])", bytes_for("url", kExternal)},
};

TEST_F(PanelCommandsTest, RefusedCallsGetTheirTextAndLeaveTheOpenPanelAsItWas) {
  auto page = open_local_page();
  // A panel opened first so every refused call can be shown to leave it alone.
  ASSERT_EQ(call(page, "panel_webview_open", open_args("http://127.0.0.1:9/kept", 5, 6, 70, 80)), ok());
  auto kept = panel();
  ASSERT_TRUE(kept);
  for (const auto& refused : kRefusedCalls)
    EXPECT_EQ(call(page, refused.command, refused.args_js), error(refused.error))
        << refused.command << " " << refused.args_js;
  // The same native view shows that no refused open replaced the panel.
  EXPECT_EQ(native_view(*panel()), native_view(*kept));
  EXPECT_EQ(opened_address(*kept), "http://127.0.0.1:9/kept");
  EXPECT_TRUE(allocated_as(*kept, 5, 6, 70, 80)) << describe(allocation_of(*kept));
  EXPECT_TRUE(holds_panels(1));
}

TEST_F(PanelCommandsTest, TheAddressTestComesBeforeTheMainWindowAndTheMainWindowBeforeTheParse) {
  // The page is not in the main window, so opens must get past the scheme test to reach the main
  // window check.
  auto page = open_local_page("other");
  EXPECT_EQ(call(page, "panel_webview_open", open_args("ftp://host", 0, 0, 1, 1)), error(kOnlyHttp));
  EXPECT_EQ(call(page, "panel_webview_open", open_args("https://127.0.0.1:9/", 0, 0, 1, 1)), error("主窗口不存在"));
  EXPECT_EQ(call(page, "panel_webview_open", open_args("https://", 0, 0, 1, 1)), error("主窗口不存在"));
  EXPECT_FALSE(panel());
}

// Twenty calls at once, opens, moves and closes mixed, the last one an open or a close.
std::string overlapping_calls(const std::string& base, bool last_opens) {
  // Calls are sorted by i % 3 (0 open, 1 close, 2 bounds) and index 19 is forced; 19 % 3 is 1, so
  // only last_opens changes it. allSettled turns a rejection into a 'refused: ' string in the
  // answers instead of failing the whole run.
  return "const calls = [];"
         "for (let i = 0; i < 20; i++) {"
         "  const kind = i === 19 ? " + std::string(last_opens ? "0" : "1") + " : i % 3;"
         "  if (kind === 0) calls.push(window.__ZEK__.core.invoke('panel_webview_open',"
         "      {url: " + quoted(base) + " + '/p' + i, x: i, y: 2 * i, w: 100 + i, h: 50 + i}));"
         "  else if (kind === 1) calls.push(window.__ZEK__.core.invoke('panel_webview_close'));"
         "  else calls.push(window.__ZEK__.core.invoke('panel_webview_bounds', {x: 1, y: 1, w: 10, h: 10}));"
         "}"
         "const answers = await Promise.allSettled(calls);"
         "return answers.map((a) => a.status === 'fulfilled' ? a.value : 'refused: ' + a.reason);";
}

TEST_F(PanelCommandsTest, OverlappingCallsActInTheOrderTheyArriveAndLeaveWhatTheLastSays) {
  auto page = open_local_page();
  const std::string base = "http://127.0.0.1:9";
  // Every one of the twenty calls must answer null.
  const json all_null = json(std::vector<json>(20, nullptr));

  EXPECT_EQ(run(page, overlapping_calls(base, true)), all_null);
  ASSERT_TRUE(holds_panels(1));
  EXPECT_EQ(opened_address(*panel()), base + "/p19");
  // The last open, i = 19, asked for x 19, y 38, w 119, h 69, and no bounds call followed it.
  EXPECT_TRUE(allocated_as(*panel(), 19, 38, 119, 69)) << describe(allocation_of(*panel()));

  EXPECT_EQ(run(page, overlapping_calls(base, false)), all_null);
  EXPECT_FALSE(panel());
  EXPECT_TRUE(holds_panels(0));
}

TEST_F(PanelCommandsTest, APageInThePanelIsRefusedCommandsAndSetModeLeavesTheMainWindowWhereItIs) {
  // A scratch ZEK_HOME so that set_mode writes desktop-mode.json where the test can read it.
  zek::testing::ScratchFolder home;
  zek::testing::ScopedEnv zek_home("ZEK_HOME", home.path().string());
  auto server = page_server();
  auto page = open_local_page();
  ASSERT_EQ(call(page, "panel_webview_open", open_args(server.base_url() + "/panel", 0, 0, 400, 300)), ok());
  ASSERT_TRUE(wait_for_page(*panel(), server.base_url() + "/panel"));
  // Pages in the panel are refused by the ACL, even commands the local page may call.
  EXPECT_EQ(call(*panel(), "get_mode"), error("Command get_mode not allowed by ACL"));
  EXPECT_EQ(call(*panel(), "panel_webview_close"), error("Command panel_webview_close not allowed by ACL"));

  const std::string first = server.base_url() + "/first";
  // With a panel open, set_mode still answers and stores the mode, but the main page stays on the
  // local index.
  EXPECT_EQ(call(page, "set_mode", "{mode: 'server', serverUrl: " + quoted(first) + "}"),
            ok({{"mode", "server"}, {"serverUrl", first}}));
  std::ifstream stored(home.path() / "desktop-mode.json");
  EXPECT_EQ(json::parse(stored, nullptr, false), (json{{"mode", "server"}, {"serverUrl", first}}));
  EXPECT_EQ(run(page, "return location.href;"), json("zek://localhost/index.html"));

  // Without the panel the same command navigates; the first address was never asked for.
  ASSERT_EQ(call(page, "panel_webview_close"), ok());
  const std::string second = server.base_url() + "/second";
  EXPECT_EQ(call(page, "set_mode", "{mode: 'server', serverUrl: " + quoted(second) + "}"),
            ok({{"mode", "server"}, {"serverUrl", second}}));
  EXPECT_TRUE(wait_for_page(page, second));
  // The server never saw "/first", so the first set_mode loaded it nowhere.
  for (const auto& request : server.requests()) EXPECT_NE(request.target, "/first");
}

}  // namespace
}  // namespace zek::shell::testing

// The built program end to end: its own X server per case, a fresh ZEK_HOME, loopback servers.
#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/desktop_session.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/poll_until.hpp"

namespace zek::e2e {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::LoopbackHttpServer;

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A page of the page server: it tries a command and reports how that went to /report.
HttpResponse page_server(const HttpRequest& request) {
  if (request.target.starts_with("/report")) return HttpResponse::html("");
  return HttpResponse::html(
      "<!doctype html><html><head><title>页面服务器</title></head>"
      "<body style='background:#f4f1e8;font:32px sans-serif'><h1>页面服务器 " + request.target + "</h1>"
      "<script>(async () => {"
      "  let outcome;"
      "  try { await window.__ZEK__.core.invoke('get_mode'); outcome = 'answered'; }"
      "  catch (e) { outcome = String(e); }"
      "  document.body.insertAdjacentHTML('beforeend', '<p></p>');"
      "  document.body.lastChild.textContent = outcome;"
      "  fetch('/report?' + encodeURIComponent(outcome));"
      "})();</script></body></html>");
}

std::optional<std::string> wait_for_report(const LoopbackHttpServer& server, std::chrono::milliseconds limit) {
  std::optional<std::string> report;
  testing::poll_until(
      [&] {
        for (const auto& request : server.requests())
          if (!report && request.target.starts_with("/report?")) report = percent_decoded(request.target.substr(8));
        return report.has_value();
      },
      limit, 100ms);
  return report;
}

std::string pretty(const std::string& mode, const std::string& server_url) {
  return "{\n  \"mode\": \"" + mode + "\",\n  \"serverUrl\": \"" + server_url + "\"\n}";
}

std::string compact_local(const std::string& server_url) {
  return R"({"mode":"local","serverUrl":")" + server_url + "\"}";
}

// Waits until desktop-mode.json holds the text; gives what it holds last.
std::string wait_for_mode_file(const DesktopSession& session, const std::string& expected,
                               std::chrono::milliseconds limit) {
  testing::poll_until([&] { return session.mode_file() == expected; }, limit, 100ms);
  return session.mode_file();
}

// Applies server mode from the settings page with the keyboard: the server button, the address
// typed into its field, the apply button. Keys are sent only once the engine paints the page
// (dark): while it is still setting up its first frames, key presses can go astray.
void apply_server_mode(const DesktopSession& session, const std::string& address) {
  session.focus_and_click(8, 8);
  ASSERT_TRUE(session.wait_for_pixel(20, 20, "0f1115", 10s)) << "the settings page is painted dark";
  session.press({"Tab", "space", "Tab", "Tab", "ctrl+a"});  // server button (picked), local button, address
  session.type(address);
  session.press({"Tab", "space"});  // apply
}

// ---- the size line ----

struct ScreenCase {
  int width;
  int height;
  std::optional<std::string> gdk_scale;
  std::string line;
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
  *out << c.width << "x" << c.height << " scale " << c.gdk_scale.value_or("1");
}

class SizeLine : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(SizeLine, IsWrittenForThePrimaryMonitor) {
  DesktopSession session({.screen_width = GetParam().width,
                          .screen_height = GetParam().height,
                          .gdk_scale = GetParam().gdk_scale,
                          .mode_file = compact_local("")});
  ASSERT_TRUE(session.client().wait_for_output("\n", 30s)) << session.client().standard_error();
  const std::string output = session.client().standard_output();
  EXPECT_EQ(output.substr(0, output.find('\n') + 1), GetParam().line) << "the first line on standard output";
  EXPECT_FALSE(session.window_id().empty()) << session.client().standard_error();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SizeLine,
    ::testing::Values(ScreenCase{1920, 1080, std::nullopt, "[zek-desktop] 屏幕 1920x1080 → 窗口 1280x840\n"},
                      ScreenCase{1366, 768, std::nullopt,
                                 "[zek-desktop] 屏幕 1366x768 → 窗口 1256.72x706.5600000000001\n"},
                      ScreenCase{1024, 768, std::nullopt, "[zek-desktop] 屏幕 1024x768 → 窗口 960x706.5600000000001\n"},
                      ScreenCase{2560, 1600, "2", "[zek-desktop] 屏幕 1280x800 → 窗口 1177.6000000000001x736\n"}));

// ---- the settings page and set_mode ----

TEST(SettingsPage, ShowsTheStoredModeAndAppliesServerMode) {
  LoopbackHttpServer server(page_server);
  const std::string old_address = "http://127.0.0.1:9/old";
  DesktopSession session({.screen_width = 1366, .screen_height = 768, .mode_file = compact_local(old_address)});
  ASSERT_TRUE(session.client().wait_for_output("\n", 30s)) << session.client().standard_error();

  // Local mode: the settings page with the home folder; the address block is hidden.
  auto text = session.wait_for_page_text("ZEK_HOME: " + session.home().string(), 60s);
  ASSERT_TRUE(text) << session.client().standard_error();
  EXPECT_NE(text->find("运行模式"), std::string::npos);
  EXPECT_NE(text->find("服务端模式（推荐）"), std::string::npos);
  EXPECT_EQ(text->find("服务端地址"), std::string::npos) << "local mode hides the address block:\n" << *text;
  session.focus_and_click(8, 8);
  // The engine may still be painting after the clicks: the screenshot waits for the page's own
  // background colour.
  EXPECT_TRUE(session.wait_for_pixel(20, 20, "0f1115", 10s)) << "the settings page is painted dark";
  session.screenshot("settings-page-local");

  // Applying as the page stands stores what it read: mode local and the stored address.
  session.focus_and_click(8, 8);
  session.press({"Tab", "Tab", "Tab", "space"});  // server button, local button, apply
  ASSERT_EQ(wait_for_mode_file(session, pretty("local", old_address), 20s), pretty("local", old_address));

  // The page reloads itself; then server mode with a loopback address, typed in.
  ASSERT_TRUE(session.wait_for_page_text("ZEK_HOME: " + session.home().string(), 60s));
  const std::string address = server.base_url() + "/app";
  apply_server_mode(session, address);
  ASSERT_TRUE(server.wait_for_request("/app", 30s)) << session.client().standard_error();
  EXPECT_EQ(session.mode_file(), pretty("server", address));

  // A page of the page server may call no command.
  auto report = wait_for_report(server, 30s);
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, "Command get_mode not allowed by ACL");
  std::this_thread::sleep_for(500ms);
  session.screenshot("server-page");
}

// A javascript: address is stored and answered, but the window does not go there: its script
// would run inside the settings page, with the page's command access.
TEST(SettingsPage, AJavascriptAddressIsStoredButNotOpened) {
  LoopbackHttpServer witness(page_server);
  DesktopSession session({.mode_file = compact_local("")});
  ASSERT_TRUE(session.wait_for_page_text("ZEK_HOME: " + session.home().string(), 60s))
      << session.client().standard_error();

  const std::string address = "javascript:location.replace('" + witness.base_url() + "/ran')";
  apply_server_mode(session, address);
  ASSERT_EQ(wait_for_mode_file(session, pretty("server", address), 20s), pretty("server", address));

  // The answer reached the page, which is still the settings page.
  auto text = session.wait_for_page_text("已切换", 30s);
  ASSERT_TRUE(text) << session.client().standard_error();
  EXPECT_NE(text->find("ZEK_HOME: " + session.home().string()), std::string::npos) << *text;
  EXPECT_TRUE(witness.requests().empty()) << "the address's script ran";
}

TEST(StartPage, ServerModeOpensTheConfiguredAddress) {
  LoopbackHttpServer server(page_server);
  // The URL parser drops the spaces around the address.
  DesktopSession session({.mode_file = R"({"serverUrl":"  )" + server.base_url() + R"(/start  ","mode":"server"})"});
  ASSERT_TRUE(server.wait_for_request("/start", 60s)) << session.client().standard_error();
  auto report = wait_for_report(server, 30s);
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, "Command get_mode not allowed by ACL");
}

TEST(StartPage, AnyOtherModeThanExactlyServerOpensTheSettingsPage) {
  LoopbackHttpServer server(page_server);
  DesktopSession session({.mode_file = R"({"mode":"Server","serverUrl":")" + server.base_url() + R"(/start"})"});
  auto text = session.wait_for_page_text("ZEK_HOME: " + session.home().string(), 60s);
  ASSERT_TRUE(text) << session.client().standard_error();
  // The page itself takes every mode but exactly "local" as server mode: the address block shows.
  EXPECT_NE(text->find("服务端地址"), std::string::npos) << *text;
  EXPECT_TRUE(server.requests().empty());
}

// ---- ending ----

TEST(Ending, ClosingTheWindowEndsWithCodeZero) {
  DesktopSession session({.mode_file = compact_local("")});
  ASSERT_FALSE(session.window_id().empty()) << session.client().standard_error();
  auto closed = session.on_display({CLOSE_WINDOW, std::to_string(session.client().pid())});
  ASSERT_EQ(closed.status.code, 0) << closed.err;
  auto status = session.client().wait(30s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0) << session.client().standard_error();
}

TEST(Ending, WithoutADisplayStartUpStopsWithCode101) {
  zek::testing::ScratchFolder scratch;
  auto done = testing::run({ZEK_DESKTOP}, client_environment(std::nullopt, scratch.path(), scratch.path() / "home"),
                           30s);
  ASSERT_FALSE(done.timed_out);
  EXPECT_EQ(done.status.code, 101);
  EXPECT_NE(done.err.find("thread 'main' stopped: error while running zek desktop: "), std::string::npos) << done.err;
  EXPECT_EQ(done.out, "");
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "home")) << "start-up writes no file";
}

}  // namespace
}  // namespace zek::e2e

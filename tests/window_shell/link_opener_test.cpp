// The link opener: the desktop's default handler (a handler of the test's own, registered for
// http and https through the XDG files GIO reads), and the link-click script in the real engine.
#include <gtest/gtest.h>

#include "platform/link_opener/link_opener.hpp"
#include "platform/runtime/runtime.hpp"
#include "tests/support/http_server.hpp"
#include "tests/window_shell/shell_test_support.hpp"
#include "tests/window_shell/test_desktop.hpp"

namespace zek::testing {
namespace {

using LinkOpenerTest = WithTestDesktop<ShellTest, TestDesktop::Handler::Recording>;

// The call runs on a worker from runtime::spawn, not the main thread. join() returns before
// outcome is read, so the optional is always set when it is dereferenced. The recording handler
// must receive the address unchanged, query included.
TEST_F(LinkOpenerTest, OpensTheAddressWithTheDefaultHandlerFromAWorker) {
  std::optional<std::expected<void, std::string>> outcome;
  runtime::spawn([&] { outcome = link_opener::open_url("http://127.0.0.1:9/page?q=1"); }).join();
  ASSERT_TRUE(*outcome) << outcome->error();
  // Waits up to 10 s for the recording handler to have received one address.
  ASSERT_TRUE(desktop().wait_for_opened(1, 10s));
  EXPECT_EQ(desktop().opened(), std::vector<std::string>{"http://127.0.0.1:9/page?q=1"});
}

// A scheme that no registered handler takes is refused, and the refusal must carry some text
// rather than an empty message.
TEST_F(LinkOpenerTest, ARefusalCarriesTheDesktopsText) {
  auto outcome = link_opener::open_url("zek-nothing-handles-this:x");
  ASSERT_FALSE(outcome);
  EXPECT_FALSE(outcome.error().empty());

  // Given to the desktop, this would open https://127.0.0.1:9/ and count as done.
  outcome = link_opener::open_url(std::string_view("https://127.0.0.1:9/\0rest", 25));
  // The explicit length 25 keeps the embedded NUL and "rest" in the view: 20 characters of
  // address, the NUL, then four more. The opener refuses it with its own constant text, and the
  // empty list of opened addresses shows that nothing reached the handler.
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), link_opener::kAddressWithNul);
  EXPECT_TRUE(desktop().opened().empty());
}

// The component is named "opener". Its initialize hook accepts nullptr and returns true, and it
// brings exactly one page script.
TEST_F(LinkOpenerTest, TheComponentHasNoSettingsAndOneScript) {
  auto component = link_opener::make_component();
  EXPECT_EQ(component.name, "opener");
  ASSERT_TRUE(component.initialize);
  EXPECT_TRUE(component.initialize(nullptr));
  EXPECT_EQ(component.page_scripts.size(), 1u);
}

// A page with links of every kind; a last listener records what the click script decided and
// stops any navigation, and the bridge's invoke is wrapped to see what the script sent.
constexpr const char* kLinksPage = R"(<!doctype html>
<a id=blank href="http://127.0.0.1:9/blank" target=_blank>blank</a>
<a id=blank_https href="https://127.0.0.1:9/" target=_blank>https</a>
<a id=blank_mail href="mailto:someone@example.com" target=_blank>mail</a>
<a id=blank_tel href="tel:+8610" target=_blank>tel</a>
<a id=blank_ftp href="ftp://127.0.0.1:9/" target=_blank>ftp</a>
<a id=blank_none target=_blank>no address</a>
<a id=plain href="http://127.0.0.1:9/plain"><span id=inner>plain</span></a>
<a id=cancelled href="http://127.0.0.1:9/c" target=_blank>cancelled</a>
<script>
  cancelled.addEventListener('click', (e) => e.preventDefault());
  window.sent = [];
  const invoke = window.__ZEK_BRIDGE__.invoke;
  window.__ZEK_BRIDGE__.invoke = (cmd, args) => {
    const call = invoke(cmd, args);
    window.sent.push({cmd, args});
    call.catch((e) => window.refusal = e);
    return call;
  };
</script>)";

// The app serves kLinksPage as index.html and loads the opener component. Each case sends one
// synthetic click to an element. It then checks whether the default action was prevented and which
// bridge calls the wrapped invoke saw.
TEST_F(LinkOpenerTest, TheClickScriptTakesOverLinksThatOpenANewWindow) {
  build({.files = {{"/index.html", kLinksPage}}}, nullptr, {link_opener::make_component()});
  auto page = main_webview(open_window("main", app_path("index.html")));
  ASSERT_TRUE(wait_for_page(page, "zek://localhost/"));
  // taken means the click script must both prevent the default action and send exactly one
  // open_url call.
  struct Case {
    const char* target;
    const char* init;  // MouseEvent options
    bool taken;
  };
  // A target=_blank link is taken for http, https, mailto and tel, but not for ftp or a missing
  // href, nor with Alt, Meta or the middle button. A plain link is taken only with Ctrl or Shift,
  // and a click on the span inside it counts as one on the link. The cancelled link is prevented
  // by the page's own listener, so the script leaves it alone.
  const std::vector<Case> cases = {
      {"blank", "{}", true},
      {"blank_https", "{}", true},
      {"blank_mail", "{}", true},
      {"blank_tel", "{}", true},
      {"blank_ftp", "{}", false},
      {"blank_none", "{}", false},
      {"blank", "{altKey: true}", false},
      {"blank", "{metaKey: true}", false},
      {"blank", "{button: 1}", false},
      {"plain", "{}", false},
      {"plain", "{ctrlKey: true}", true},
      {"plain", "{shiftKey: true}", true},
      {"inner", "{ctrlKey: true}", true},
      {"cancelled", "{}", false},
  };
  for (const auto& c : cases) {
    // The recorder is added to window for this click only and removed afterwards. It notes
    // defaultPrevented and then prevents the default itself, so no case navigates the page. The
    // target id is JSON-encoded to quote it, and the case's options are merged over bubbles,
    // cancelable and composed.
    auto outcome = run_in(page, std::string(R"(
      window.sent = [];
      let prevented = null;
      const record = (e) => { prevented = e.defaultPrevented; e.preventDefault(); };
      window.addEventListener('click', record);
      const init = Object.assign({bubbles: true, cancelable: true, composed: true}, )") + c.init + R"();
      document.getElementById()" + json::Value(c.target).dump() + R"().dispatchEvent(new MouseEvent('click', init));
      window.removeEventListener('click', record);
      return {prevented, sent: window.sent};)");
    ASSERT_TRUE(outcome) << outcome.error();
    std::string what = std::string(c.target) + " " + c.init;
    // prevented is expected true for taken cases and also for "cancelled", whose own listener
    // called preventDefault.
    EXPECT_EQ((*outcome)["prevented"], c.taken || std::string(c.target) == "cancelled") << what;
    if (c.taken) {
      ASSERT_EQ((*outcome)["sent"].size(), 1u) << what;
      EXPECT_EQ((*outcome)["sent"][0]["cmd"], "plugin:opener|open_url") << what;
      // Only blank_mail has a required prefix, "mailto:". For every other case the prefix is
      // empty, so the check passes for any string url.
      EXPECT_TRUE((*outcome)["sent"][0]["args"]["url"].get<std::string>().starts_with(
          c.target == std::string("blank_mail") ? "mailto:" : ""))
          << what;
    } else {
      EXPECT_EQ((*outcome)["sent"].size(), 0u) << what;
    }
  }
  // Each sent call's rejection is stored in window.refusal by the wrapped invoke. The loop polls
  // until the refusal text from the ACL appears.
  EXPECT_TRUE(spin_until([&] {
    return run_in(page, "return window.refusal;") == json::Value("Command plugin:opener|open_url not allowed by ACL");
  }));
}

// Here the page comes from a loopback HTTP server rather than the app, and the links point at a
// second loopback server.
TEST_F(LinkOpenerTest, ABlankLinkToALoopbackAddressNeitherNavigatesNorOpensAnything) {
  LoopbackHttpServer target([](const HttpRequest&) { return HttpResponse::html("<p>target"); });
  std::string links = "<!doctype html><a id=blank target=_blank href='" + target.base_url() +
                      "/blank'>blank</a><a id=plain href='" + target.base_url() + "/plain'>plain</a>";
  LoopbackHttpServer site([&](const HttpRequest&) { return HttpResponse::html(links); });
  build({}, nullptr, {link_opener::make_component()});
  auto page = main_webview(open_window("main", external(site.base_url() + "/links")));
  ASSERT_TRUE(wait_for_page(page, site.base_url() + "/links"));

  // Sends two clicks: a plain click on the blank link and a Ctrl-click on the plain link.
  ASSERT_TRUE(run_in(page, "blank.click(); plain.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: "
                           "true, ctrlKey: true})); return null;"));
  // The main loop keeps running for 1.5 s, so any navigation or opening those clicks caused would
  // have time to happen before the checks.
  spin_for(1500ms);
  EXPECT_TRUE(target.requests().empty());
  EXPECT_EQ(webkit_web_view_get_uri(native_view(page)), site.base_url() + "/links");
  EXPECT_TRUE(desktop().opened().empty());

  // The same kind of click without the script's conditions does navigate.
  ASSERT_TRUE(run_in(page, "plain.click(); return null;"));
  // A request for /plain proves the page can reach the target. That makes the earlier empty
  // request list mean that no click got through.
  EXPECT_TRUE(target.wait_for_request("/plain", 10s));
}

}  // namespace
}  // namespace zek::testing

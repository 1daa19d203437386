// Page scripts (order, document start, top frame only) and the local scheme's lookups, in the
// real engine.
#include <gtest/gtest.h>

#include "platform/window_shell/local_scheme.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::testing {
namespace {

// Each script notes its name and whether the bridge was there when it ran.
std::string note(const std::string& name) {
  // The name goes inside single quotes unescaped, so names must contain no quote; the bridge is
  // checked when the script runs, not when it is built.
  return "(window.order = window.order || []).push('" + name + "' + (window.__ZEK_BRIDGE__ ? '' : ' (no bridge)'));";
}

class PageScriptsTest : public ShellTest {};

TEST_F(PageScriptsTest, RunInOrderAtDocumentStartAndFramesGetOnlyAllFrameScripts) {
  // The options keep string_views into these strings, so the strings are static and outlive the
  // application.
  static const std::string api_one = note("api 1"), api_two = note("api 2"), api_three = note("api 3");
  ContextOptions options;
  // The inline script copies window.order while the document is parsed, so it sees only the
  // scripts that ran before it: those injected at document start.
  options.files = {
      {"/index.html", "<!doctype html><script>window.pageSaw = window.order.slice();</script>"
                      "<iframe id=frame src='frame.html'></iframe>"},
      {"/frame.html", "<!doctype html><p>frame"},
  };
  options.page_api_scripts = std::vector<std::string_view>{api_one, api_two, api_three};
  window_shell::Component first{"first", nullptr, {note("component 1a"), note("component 1b")}};
  window_shell::Component second{"second", nullptr, {note("component 2")}};
  // Components are handed over in this order, which the expected order of their scripts follows.
  build(std::move(options), nullptr, {first, second});
  auto page = main_webview(open_window("main", app_path("index.html"),
                                       {{note("own main-frame"), window_shell::Frames::MainOnly},
                                        {note("own all-frames"), window_shell::Frames::All}}));
  ASSERT_TRUE(wait_for_page(page, "zek://localhost/index.html"));
  // The iframe's order can only be read once its own document has finished loading.
  ASSERT_TRUE(spin_until([&] {
    return run_in(page, "return frame.contentDocument && frame.contentDocument.readyState;") == json::Value("complete");
  }));
  // Component scripts in component order, then the API scripts, then the window's own; all eight
  // ran with the bridge present.
  json::Value top = {"component 1a", "component 1b", "component 2", "api 1", "api 2", "api 3", "own main-frame",
                     "own all-frames"};
  EXPECT_EQ(run_in(page, "return window.pageSaw;"), top);
  // The frame got only the all-frames script, and ran it without the bridge.
  EXPECT_EQ(run_in(page, "return frame.contentWindow.order;"), json::Value({"own all-frames (no bridge)"}));
  EXPECT_EQ(run_in(page, "return '__ZEK_BRIDGE__' in frame.contentWindow;"), json::Value(false));
  // The prototype is left unfrozen: the switch is off.
  EXPECT_EQ(run_in(page, "return Object.isFrozen(Object.prototype);"), json::Value(false));
}

// Fetches from inside a local page so the request goes through the engine's handler for the zek
// scheme.
class LocalSchemeTest : public ShellTest {
 protected:
  // What the local page reads at the address, or the error fetching it.
  std::string fetched(const window_shell::WebView& page, const std::string& path) {
    // The address is JSON-encoded to make it a JavaScript string literal; a failed fetch comes
    // back as text starting with "failed: " rather than as an error of run_in.
    auto text = run_in(page, "try { const r = await fetch(" + json::Value("zek://localhost" + path).dump() +
                                 "); return await r.text(); } catch (e) { return 'failed: ' + e; }");
    return text ? text->get<std::string>() : "run failed: " + text.error();
  }
};

// Judging by the cases: the path as given, then with .html, then with /index.html, and at last
// /index.html itself for any path that names no file.
TEST_F(LocalSchemeTest, FindsFilesByTheFourTries) {
  build({.files = {{"/index.html", "INDEX"},
                   {"/about.html", "ABOUT"},
                   {"/docs/index.html", "DOCS"},
                   {"/docs/guide", "GUIDE"},
                   {"/a b.html", "SPACED"}}});
  auto page = main_webview(open_window("main", app_path("index.html")));
  ASSERT_TRUE(wait_for_page(page, "zek://localhost/"));
  struct Case {
    const char* path;
    const char* served;
  };
  // "/about/" drops the trailing slash and finds /about.html; "/docs%2Fguide" and "/docs//guide"
  // both reach /docs/guide; the query and fragment are dropped before lookup.
  for (auto [path, served] : std::vector<Case>{
           {"/", "INDEX"},
           {"/index", "INDEX"},
           {"/index.html", "INDEX"},
           {"/about", "ABOUT"},
           {"/about/", "ABOUT"},
           {"/about.html", "ABOUT"},
           {"/docs", "DOCS"},
           {"/docs/", "DOCS"},
           {"/docs/guide", "GUIDE"},
           {"/docs//guide", "GUIDE"},
           {"/docs%2Fguide", "GUIDE"},
           {"/a%20b", "SPACED"},
           {"/About", "INDEX"},  // keys are case-sensitive
           {"/ABOUT.HTML", "INDEX"},
           {"/abou", "INDEX"},
           {"/no/such/nested/path", "INDEX"},
           {"/about?query#fragment", "ABOUT"},
       })
    EXPECT_EQ(fetched(page, path), served) << path;
}

// With no /index.html, even "/" has no last try to fall back on and fails.
TEST_F(LocalSchemeTest, PathsThatNameNoFileFailWhenThereIsNoIndex) {
  build({.files = {{"/page.html", "<!doctype html>PAGE"}}});
  auto page = main_webview(open_window("main", app_path("page.html")));
  ASSERT_TRUE(wait_for_page(page, "zek://localhost/page.html"));
  EXPECT_EQ(fetched(page, "/page"), "<!doctype html>PAGE");
  EXPECT_TRUE(fetched(page, "/missing").starts_with("failed: ")) << fetched(page, "/missing");
  EXPECT_TRUE(fetched(page, "/").starts_with("failed: "));
}

TEST_F(LocalSchemeTest, ServesHtmlAsUtf8WithLocalStorageAndTheLocalOrigin) {
  // No charset in the document: the served type must carry it.
  build({.files = {{"/index.html", "<!doctype html><title>晴川</title><p id=p>晴川 ✓"}}});
  auto page = main_webview(open_window("main", app_path("index.html")));
  ASSERT_TRUE(wait_for_page(page, "zek://localhost/index.html"));
  EXPECT_EQ(run_in(page, "return document.characterSet;"), json::Value("UTF-8"));
  EXPECT_EQ(run_in(page, "return p.textContent;"), json::Value("晴川 ✓"));
  EXPECT_EQ(run_in(page, "return location.origin;"), json::Value("zek://localhost"));
  EXPECT_EQ(run_in(page, "return window.isSecureContext;"), json::Value(true));
  EXPECT_EQ(run_in(page, "localStorage.setItem('zek-desktop-zoom', '1.25'); return localStorage.getItem('zek-desktop-zoom');"),
            json::Value("1.25"));
}

// Calls the lookup straight on MemoryFiles, without the engine: an empty path gives /index.html, a
// backslash counts as a slash, "/./" is removed, and a bad percent escape such as "%zz" falls back
// to /index.html.
TEST(LocalSchemeLookup, ReportsTheKeyItFoundAndTheType) {
  MemoryFiles files({{"/index.html", "i"}, {"/app.js", "a"}, {"/style.css", "s"}, {"/logo.png", "\x89PNG\r\n\x1a\n"}});
  struct Case {
    const char* path;
    const char* key;
    const char* type;
  };
  for (auto [path, key, type] : std::vector<Case>{
           {"", "/index.html", "text/html; charset=utf-8"},
           {"/app.js", "/app.js", "text/javascript; charset=utf-8"},
           {"/style.css", "/style.css", "text/css; charset=utf-8"},
           {"/logo.png", "/logo.png", "image/png"},
           {"\\app.js", "/app.js", "text/javascript; charset=utf-8"},
           {"/./app.js", "/app.js", "text/javascript; charset=utf-8"},
           {"/%zz", "/index.html", "text/html; charset=utf-8"},
       }) {
    // ASSERT ends the loop at the first path that finds no asset.
    auto asset = window_shell::find_embedded_asset(files, path);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(asset->key, key) << path;
    EXPECT_EQ(asset->mime_type, type) << path;
  }
}

}  // namespace
}  // namespace zek::testing

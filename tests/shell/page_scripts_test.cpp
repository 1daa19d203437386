// The main window's page scripts in the real engine: hidden scroll bars and the per-origin zoom.
#include <gtest/gtest.h>

#include "src/shell/page_scripts.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/web_page.hpp"

namespace zek::shell {
namespace {

using nlohmann::json;
using zek::testing::HttpRequest;
using zek::testing::HttpResponse;
using zek::testing::LoopbackHttpServer;
using zek::testing::WebPage;

// The page records what its own key listener saw, after the scripts' listener.
constexpr const char* kPage =
    "<!doctype html><html><head><title>page</title></head><body><p>page</p>"
    "<script>window.pageSaw = [];"
    "document.addEventListener('keydown', e => pageSaw.push([e.key, e.defaultPrevented]));</script>"
    "</body></html>";

// Routes by request target: "/no-head" sends a body with no head element written, "/tall" sends a
// 200px scrolling box over 1000px of content for the scroll bar measurement, "/sandboxed" sends
// kPage with a sandbox policy, and every other path ("/", "/other", "/again") sends kPage as it
// is.
HttpResponse serve_page(const HttpRequest& request) {
  if (request.target == "/no-head") return HttpResponse::html("<p>no head element written</p>");
  if (request.target == "/tall")
    return HttpResponse::html(
        "<!doctype html><div id=box style='width:200px;height:200px;overflow:scroll'>"
        "<div style='width:1000px;height:1000px'></div></div>");
  if (request.target == "/sandboxed") {
    // An opaque origin: every use of local storage throws.
    auto response = HttpResponse::html(kPage);
    // Without allow-same-origin the document gets an opaque origin, so local storage throws;
    // allow-scripts keeps the page scripts and the test's own runs working.
    response.headers.emplace_back("Content-Security-Policy", "sandbox allow-scripts");
    return response;
  }
  return HttpResponse::html(kPage);
}

// The scroll bar script is injected before the zoom script; each fixture builds its own page.
WebPage main_window_page() {
  return WebPage({.scripts = {{std::string(SCROLLBAR_HIDE_SCRIPT())}, {std::string(PAGE_ZOOM_SCRIPT())}}});
}

struct Zoom {
  std::string shown;   // the root element's inline zoom
  json stored;         // the local-storage entry, or null
  bool prevented = false;
};

// `before` is prepended so a caller can act in the same run; storage is read inside try so the
// sandboxed page reports the string 'unavailable' instead of failing the run.
json zoom_state(WebPage& page, const std::string& before = "") {
  auto state = page.run(before +
                        "let stored = null;"
                        "try { stored = localStorage.getItem('zek-desktop-zoom'); } catch (e) { stored = 'unavailable'; }"
                        "return {shown: document.documentElement.style.zoom, stored};");
  // On a failed run the failure is recorded and null is returned, so the caller's comparison fails
  // instead of crashing.
  EXPECT_TRUE(state.has_value()) << state.error();
  return state.value_or(json());
}

// Dispatches a keydown on the body, as a key press would arrive, and gives the zoom after it.
json press(WebPage& page, const std::string& key, const std::string& modifiers = "ctrlKey: true") {
  // The key is JSON-quoted so "+" or "_" arrive as string literals, and the modifiers are spliced
  // in as object properties; cancelable lets the scripts prevent the default, and pageSaw.at(-1)
  // is the page's own listener's last entry.
  auto result = page.run(
      "const e = new KeyboardEvent('keydown', {key: " + json(key).dump() + ", " + modifiers +
      ", bubbles: true, cancelable: true});"
      "document.body.dispatchEvent(e);"
      "let stored = null;"
      "try { stored = localStorage.getItem('zek-desktop-zoom'); } catch (err) { stored = 'unavailable'; }"
      "return {shown: document.documentElement.style.zoom, stored, prevented: e.defaultPrevented,"
      "        pageSaw: pageSaw.at(-1)};");
  EXPECT_TRUE(result.has_value()) << result.error();
  return result.value_or(json());
}

// Both values are strings because style.zoom and getItem give strings, e.g. zoom("1", "1").
json zoom(const std::string& shown, const std::string& stored) { return {{"shown", shown}, {"stored", stored}}; }

class PageScripts : public ::testing::Test {
 protected:
  // Two loopback addresses give two origins with separate local storage, which
  // EachOriginKeepsItsOwnFactor relies on.
  LoopbackHttpServer first{serve_page, "127.0.0.1"};
  LoopbackHttpServer second{serve_page, "127.0.0.2"};
  WebPage page = main_window_page();
};

// With nothing stored the script shows 1 and writes "1" back.
TEST_F(PageScripts, FirstLoadShowsAndStoresZoomOne) {
  ASSERT_TRUE(page.load_uri(first.base_url() + "/"));
  EXPECT_EQ(zoom_state(page), zoom("1", "1"));
}

TEST_F(PageScripts, StoredFactorsAreReadAndNormalisedAtLoad) {
  struct StoredCase {
    const char* stored;
    const char* zoom;
  };
  // Traced from the expectations: "0", "NaN", "abc", "-2" and "" fall back to 1; a leading blank
  // or trailing "px" still reads 1.5; "1e1", "Infinity" and "3" clamp to 2; "0.2" clamps to 0.5;
  // "1.005" and "1.234" round to two decimals.
  const StoredCase cases[] = {
      {"1.3", "1.3"}, {"0", "1"},    {"NaN", "1"},        {"abc", "1"},   {"-2", "1"},
      {"", "1"},      {" 1.5", "1.5"}, {"1.5px", "1.5"},  {"1e1", "2"},   {"Infinity", "2"},
      {"3", "2"},     {"0.2", "0.5"}, {"1.005", "1"},     {"1.234", "1.23"}, {"0.5", "0.5"},
  };
  ASSERT_TRUE(page.load_uri(first.base_url() + "/"));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("stored ") + c.stored);
    // The factor is read only at load, hence the reload; the normalised value is written back, so
    // the stored entry equals the zoom shown.
    ASSERT_TRUE(page.run("localStorage.setItem('zek-desktop-zoom', " + json(c.stored).dump() + ");"));
    ASSERT_TRUE(page.load_uri(first.base_url() + "/"));
    EXPECT_EQ(zoom_state(page), zoom(c.zoom, c.zoom));
  }
}

TEST_F(PageScripts, CtrlOrMetaKeysStepTheStoredFactorWithinBounds) {
  ASSERT_TRUE(page.load_uri(first.base_url() + "/"));
  ASSERT_TRUE(page.run("localStorage.setItem('zek-desktop-zoom', '1.3');"));
  ASSERT_TRUE(page.load_uri(first.base_url() + "/"));

  // One step is 0.1: 1.3 becomes 1.4.
  json pressed = press(page, "=");
  EXPECT_EQ(pressed["shown"], "1.4");
  EXPECT_EQ(pressed["stored"], "1.4");
  EXPECT_EQ(pressed["prevented"], true);
  EXPECT_EQ(pressed["pageSaw"], json::array({"=", true})) << "the page still gets the key, default prevented";

  // Five Shift+"+" take 1.4 to 1.9, so the next "=" reaches 2, stored as "2" and not "2.0".
  for (int i = 0; i < 5; ++i) press(page, "+", "ctrlKey: true, shiftKey: true");
  EXPECT_EQ(press(page, "=")["stored"], "2");
  pressed = press(page, "=");
  EXPECT_EQ(pressed["stored"], "2") << "no further than 2";
  EXPECT_EQ(pressed["prevented"], true);

  // "0" resets to 1, then "-" and Shift+"_" each step down 0.1.
  EXPECT_EQ(press(page, "0")["stored"], "1");
  EXPECT_EQ(press(page, "-")["stored"], "0.9");
  EXPECT_EQ(press(page, "_", "ctrlKey: true, shiftKey: true")["stored"], "0.8");
  for (int i = 0; i < 3; ++i) press(page, "-");
  // Three presses already took 0.8 down to 0.5, so this fourth one is clamped.
  EXPECT_EQ(press(page, "-")["stored"], "0.5");
  pressed = press(page, "_", "metaKey: true");
  EXPECT_EQ(pressed["stored"], "0.5") << "no lower than 0.5";
  EXPECT_EQ(pressed["prevented"], true);

  EXPECT_EQ(press(page, "=", "metaKey: true")["stored"], "0.6") << "Meta counts like Ctrl";
  EXPECT_EQ(press(page, "0", "ctrlKey: true, altKey: true")["stored"], "1") << "Alt is not looked at";

  // The step starts from the stored factor, not from the zoom shown.
  ASSERT_TRUE(page.run("localStorage.setItem('zek-desktop-zoom', '1.7');"));
  // The zoom shown was 1 before this press, so 1.8 can only come from the stored 1.7.
  pressed = press(page, "=");
  EXPECT_EQ(pressed["shown"], "1.8");
  EXPECT_EQ(pressed["stored"], "1.8");
}

TEST_F(PageScripts, KeysWithoutCtrlOrMetaAndOtherKeysAreLeftAlone) {
  ASSERT_TRUE(page.load_uri(first.base_url() + "/"));
  for (const char* key : {"=", "+", "-", "_", "0"}) {
    SCOPED_TRACE(key);
    // Shift and Alt together are neither Ctrl nor Meta, so nothing is prevented or stored.
    json pressed = press(page, key, "shiftKey: true, altKey: true");
    EXPECT_EQ(pressed["prevented"], false);
    EXPECT_EQ(pressed["stored"], "1");
    EXPECT_EQ(pressed["pageSaw"], json::array({key, false}));
  }
  for (const char* key : {"a", "1", "Insert", "ArrowUp"}) {
    SCOPED_TRACE(key);
    // Ctrl is held here, but these keys are outside the five zoom keys.
    json pressed = press(page, key);
    EXPECT_EQ(pressed["prevented"], false);
    EXPECT_EQ(pressed["stored"], "1");
  }
}

TEST_F(PageScripts, EachOriginKeepsItsOwnFactor) {
  ASSERT_TRUE(page.load_uri(first.base_url() + "/"));
  // Two steps take the first origin from 1 to 1.2.
  press(page, "=");
  EXPECT_EQ(press(page, "=")["stored"], "1.2");

  // The second origin starts at 1, untouched by the first's factor.
  ASSERT_TRUE(page.load_uri(second.base_url() + "/"));
  EXPECT_EQ(zoom_state(page), zoom("1", "1"));
  EXPECT_EQ(press(page, "-")["stored"], "0.9");

  // Another path on the first origin still gets 1.2: the factor is kept per origin, not per page.
  ASSERT_TRUE(page.load_uri(first.base_url() + "/other"));
  EXPECT_EQ(zoom_state(page), zoom("1.2", "1.2"));
  ASSERT_TRUE(page.load_uri(second.base_url() + "/"));
  EXPECT_EQ(zoom_state(page), zoom("0.9", "0.9"));
}

TEST_F(PageScripts, WithoutLocalStorageTheFactorNeverAccumulates) {
  ASSERT_TRUE(page.load_uri(first.base_url() + "/sandboxed"));
  EXPECT_EQ(zoom_state(page), zoom("1", "unavailable"));
  // Nothing can be stored, so each press steps from 1 again: "=" twice gives 1.1 both times, "-"
  // gives 0.9.
  EXPECT_EQ(press(page, "=")["shown"], "1.1");
  EXPECT_EQ(press(page, "=")["shown"], "1.1");
  EXPECT_EQ(press(page, "-")["shown"], "0.9");
}

TEST_F(PageScripts, EveryDocumentHoldsOneStyleElementAndNoGlobalNames) {
  // Optional chaining keeps the query from throwing when no marked style exists, so the count
  // check reports it; the globals list shows whether any of these names leaked onto window.
  const std::string count_styles =
      "const styles = document.querySelectorAll('style[data-zek-desktop]');"
      "return {count: styles.length, marker: styles[0]?.getAttribute('data-zek-desktop'),"
      "        css: styles[0]?.textContent, parent: styles[0]?.parentElement.tagName,"
      "        globals: ['css', 'insertStyle', 'storageKey', 'readZoom', 'applyZoom'].filter(n => n in window)};";
  const json expected_css = "::-webkit-scrollbar{width:0 !important;height:0 !important}";
  // "/no-head" checks the style still lands in HEAD, and "/again" is one more full load of kPage,
  // which must not add a second element.
  for (const char* path : {"/", "/no-head", "/again"}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(page.load_uri(first.base_url() + path));
    auto styles = page.run(count_styles);
    ASSERT_TRUE(styles) << styles.error();
    EXPECT_EQ((*styles)["count"], 1);
    EXPECT_EQ((*styles)["marker"], "1");
    EXPECT_EQ((*styles)["css"], expected_css);
    EXPECT_EQ((*styles)["parent"], "HEAD");
    EXPECT_EQ((*styles)["globals"], json::array());
  }
  // A navigation inside the document runs nothing again.
  ASSERT_TRUE(page.run("history.pushState({}, '', '/pushed'); location.hash = 'x';"));
  EXPECT_EQ((*page.run(count_styles))["count"], 1);
}

// Overlay scroll bars take no room anyway; classic ones (GTK_OVERLAY_SCROLLING=0, read when the
// web process starts) show whether the style element really takes theirs away.
TEST(ScrollBarScript, ScrollBarsTakeNoRoomAndContentStillScrolls) {
  // Set before any WebPage exists so its web process reads it; it stays set for the rest of this
  // test process.
  setenv("GTK_OVERLAY_SCROLLING", "0", 1);
  LoopbackHttpServer server{serve_page};
  WebPage page = main_window_page();
  // A page without the scripts, as the baseline the zero room is compared against.
  WebPage plain;

  const std::string measure =
      "return {width: box.offsetWidth - box.clientWidth, height: box.offsetHeight - box.clientHeight};";
  ASSERT_TRUE(plain.load_uri(server.base_url() + "/tall"));
  auto plain_room = plain.run(measure);
  ASSERT_TRUE(plain_room) << plain_room.error();
  ASSERT_GT((*plain_room)["width"], 0) << "the comparison page shows no scroll bar, so this test proves nothing";

  ASSERT_TRUE(page.load_uri(server.base_url() + "/tall"));
  auto room = page.run(measure);
  ASSERT_TRUE(room) << room.error();
  EXPECT_EQ(*room, (json{{"width", 0}, {"height", 0}}));
  // Hidden scroll bars must not stop the box from scrolling.
  ASSERT_TRUE(page.run("box.scrollTop = 300;"));
  EXPECT_EQ(page.run("return box.scrollTop;"), json(300)) << "the content still scrolls";
}

}  // namespace
}  // namespace zek::shell

// The embedded settings page (dist/index.html) in the real engine: in preview mode, and with a
// substitute command-call function installed before the page loads.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

#include "tests/pages/page_run.hpp"
#include "tests/support/files.hpp"
#include "tests/support/web_page.hpp"

namespace zek::testing {
namespace {

using nlohmann::json;

// The scheme and path match page_options, whose custom_scheme is "zek-test" and whose one custom
// page is keyed "/index.html", so loading this URI serves the string passed as page rather than
// anything on disk.
constexpr const char* kPageUri = "zek-test://localhost/index.html";

// The page as the program embeds it.
std::string settings_page() { return file_text(ZEK_SETTINGS_PAGE); }

// A substitute of window.__ZEK__.core.invoke: records every call in __calls, answers get_mode with
// the stored configuration and get_zek_home with a fixed folder; set_mode succeeds unless
// __failSetMode is set.
std::string substitute_interface(const json& stored) {
  // The stored configuration is dumped into the script as a JSON literal. Arguments are copied
  // through JSON so that later changes by the page cannot alter recorded calls, and an absent
  // argument is recorded as null, which is why the expected get_mode and get_zek_home entries
  // carry null. set_mode echoes the mode and turns a null or missing serverUrl into "".
  return "window.__stored = " + stored.dump() + R"js(;
    window.__calls = [];
    window.__failSetMode = false;
    window.__ZEK__ = { core: { invoke(cmd, args) {
      __calls.push([cmd, args === undefined ? null : JSON.parse(JSON.stringify(args))]);
      if (cmd === "get_mode") return Promise.resolve(__stored);
      if (cmd === "get_zek_home") return Promise.resolve("/home/marlow/.zek");
      if (cmd === "set_mode") {
        return __failSetMode ? Promise.reject("failed to write /home/marlow/.zek/desktop-mode.json")
                             : Promise.resolve({ mode: args.mode, serverUrl: args.serverUrl ?? "" });
      }
      return Promise.reject("unknown command " + cmd);
    } } };
  )js";
}

// The default page argument reads the file anew on each call. The 1280 by 840 viewport is also the
// PNG size that SettingsPageLook expects from its snapshot.
WebPageOptions page_options(std::vector<UserScript> scripts = {}, std::string page = settings_page()) {
  return {.scripts = std::move(scripts),
          .width = 1280,
          .height = 840,
          .custom_scheme = "zek-test",
          .custom_pages = {{"/index.html", std::move(page)}}};
}

// What the page shows, in one object.
constexpr const char* kShownState = R"js(
  const shown = (id) => getComputedStyle(document.getElementById(id)).display !== "none";
  const field = document.getElementById("url");
  return {
    home: document.getElementById("home").textContent,
    status: document.getElementById("status").textContent,
    server: document.getElementById("m-server").className,
    local: document.getElementById("m-local").className,
    addressShown: shown("server-fields"),
    field: field.value,
    placeholderShown: field.matches(":placeholder-shown"),
  };
)js";

TEST(SettingsPageFile, IsUtf8HtmlWithCrLfLinesAndThePlaceholderOfTheDefaultServer) {
  std::string page = settings_page();
  ASSERT_FALSE(page.empty());
  // Each line feed must follow a carriage return; a line feed at byte 0 fails through the i > 0
  // test, and the first bare one stops the test.
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i] != '\n') continue;
    ASSERT_TRUE(i > 0 && page[i - 1] == '\r') << "bare line feed at byte " << i;
  }
  // The last line must end in CRLF as well, right after the closing tag.
  EXPECT_TRUE(page.ends_with("</html>\r\n"));

  // No script is installed, so window.__ZEK__ is absent and the page runs in preview mode.
  WebPage view(page_options());
  ASSERT_TRUE(view.load_uri(kPageUri));
  // The placeholder is the default server's host with port 5230.
  json placeholder = run_ok(view, "const u = new URL(" + json(ZEK_DEFAULT_SERVER_URL_SETTING).dump() +
                                      "); return ['http://' + u.hostname + ':5230', "
                                      "document.getElementById('url').placeholder];");
  ASSERT_TRUE(placeholder.is_array());
  EXPECT_EQ(placeholder[0], placeholder[1]);
  // characterSet reports the decoding the engine chose, so "UTF-8" shows that the non-ASCII title
  // was read as UTF-8.
  EXPECT_EQ(run_ok(view, "return [document.title, document.documentElement.lang, document.characterSet];"),
            json({"Marlowbay 晴川 · 桌面端设置", "zh-CN", "UTF-8"}));
}

// Opened as it stands in dist/, the page shows the default build's placeholder.
TEST(SettingsPageFile, ItsSourceShowsTheDefaultServersPlaceholder) {
  // The page's source file is loaded instead of the built page; its placeholder is fixed text and
  // does not depend on ZEK_DEFAULT_SERVER_URL_SETTING.
  WebPage view(page_options({}, file_text(ZEK_SETTINGS_PAGE_SOURCE)));
  ASSERT_TRUE(view.load_uri(kPageUri));
  EXPECT_EQ(run_ok(view, "return document.getElementById('url').placeholder;"), "http://127.100.100.1:5230");
}

TEST(SettingsPagePreview, ShowsTheNoticeAndStillTogglesTheModes) {
  WebPage view(page_options());
  ASSERT_TRUE(view.load_uri(kPageUri));
  json state = run_ok(view, kShownState);
  EXPECT_EQ(state["home"], "…");
  // The status only has to contain the preview notice; the streamed value shows the whole text
  // when it does not.
  EXPECT_NE(state["status"].get<std::string>().find("预览模式"), std::string::npos) << state["status"];
  EXPECT_EQ(state["server"], "");
  EXPECT_EQ(state["local"], "");
  // With neither mode button active, the server fields are still visible and the field is empty.
  EXPECT_EQ(state["addressShown"], true);
  EXPECT_EQ(state["placeholderShown"], true);
  // It loads nothing besides itself.
  EXPECT_EQ(run_ok(view, "return performance.getEntriesByType('resource').length;"), json(0));

  // kShownState is wrapped in an arrow function so the same snapshot can be taken three times in
  // one script. The 50 ms wait lets the failing apply settle before the last snapshot.
  json toggled = run_ok(view, std::string(R"js(
    const take = () => { )js") + kShownState + R"js( };
    document.getElementById("m-local").click();
    const local = take();
    document.getElementById("m-server").click();
    const server = take();
    document.querySelector(".apply").click();
    await new Promise((resolve) => setTimeout(resolve, 50));
    return { local, server, afterApply: take() };
  )js");
  EXPECT_EQ(toggled["local"]["local"], "active");
  EXPECT_EQ(toggled["local"]["server"], "");
  EXPECT_EQ(toggled["local"]["addressShown"], false);
  EXPECT_EQ(toggled["server"]["server"], "active");
  EXPECT_EQ(toggled["server"]["local"], "");
  EXPECT_EQ(toggled["server"]["addressShown"], true);
  // Applying without the interface fails inside the page and changes nothing visible.
  EXPECT_EQ(toggled["afterApply"], toggled["server"]);
}

// stored is what get_mode answers; active names the kShownState key that must read "active"; field
// is the expected text of the address field.
struct BootCase {
  const char* name;
  json stored;
  const char* active;    // "server" or "local"
  bool address_shown;
  const char* field;
};

// The mode is matched exactly: "Server" and "LOCAL" both count as server mode. A missing serverUrl
// leaves the field empty, just as an empty one does.
TEST(SettingsPageBoot, ShowsTheStoredModeAddressAndHomeFolder) {
  const BootCase cases[] = {
      {"local keeps the address hidden", {{"mode", "local"}, {"serverUrl", "http://10.0.0.5:5230"}}, "local", false,
       "http://10.0.0.5:5230"},
      {"server", {{"mode", "server"}, {"serverUrl", "http://10.0.0.5:5230"}}, "server", true, "http://10.0.0.5:5230"},
      {"any other mode means server", {{"mode", "Server"}, {"serverUrl", "http://a.example"}}, "server", true,
       "http://a.example"},
      {"empty address", {{"mode", "server"}, {"serverUrl", ""}}, "server", true, ""},
      {"missing address", {{"mode", "LOCAL"}}, "server", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh page per case makes __calls start empty and keeps earlier clicks from carrying over.
    WebPage view(page_options({{substitute_interface(c.stored)}}));
    ASSERT_TRUE(view.load_uri(kPageUri));
    // A button only becomes active once get_mode's answer has been applied; reading the state
    // earlier would see the preview defaults.
    ASSERT_TRUE(view.wait_until("document.querySelector('.active') !== null"));
    json state = run_ok(view, kShownState);
    EXPECT_EQ(state["home"], "/home/marlow/.zek");
    EXPECT_EQ(state["status"], "");
    EXPECT_EQ(state[c.active], "active");
    // The other button must have an empty class, so exactly one mode shows as active.
    EXPECT_EQ(state[std::string(c.active) == "server" ? "local" : "server"], "");
    EXPECT_EQ(state["addressShown"], c.address_shown);
    EXPECT_EQ(state["field"], c.field);
    // The placeholder shows exactly when the expected field text is empty.
    EXPECT_EQ(state["placeholderShown"], std::string(c.field).empty());
    // Booting makes exactly these two calls, in this order, and never calls set_mode.
    EXPECT_EQ(run_ok(view, "return __calls;"), json::parse(R"([["get_mode", null], ["get_zek_home", null]])"));
  }
}

// sent is the argument object set_mode must receive after the substitute's JSON round trip; a
// blank field becomes a null serverUrl.
struct ApplyCase {
  const char* name;
  const char* stored_mode;
  const char* pick;    // button clicked before applying, or ""
  const char* field;   // the field's text at apply
  json sent;           // arguments of set_mode
};

// The field is trimmed before sending, and text that is only white space becomes null. Local mode
// still sends whatever the hidden field holds.
TEST(SettingsPageApply, SendsTheTrimmedAddressOrNullAndConfirms) {
  const ApplyCase cases[] = {
      {"blank field sends null", "server", "", "  \t ", {{"mode", "server"}, {"serverUrl", nullptr}}},
      {"surrounding white space is trimmed", "server", "", " \n http://10.1.1.1:5230 \r\n",
       {{"mode", "server"}, {"serverUrl", "http://10.1.1.1:5230"}}},
      {"local mode sends the hidden field's address", "server", "m-local", "http://10.2.2.2",
       {{"mode", "local"}, {"serverUrl", "http://10.2.2.2"}}},
      {"switching back from local", "local", "m-server", "", {{"mode", "server"}, {"serverUrl", nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebPage view(page_options({{substitute_interface({{"mode", c.stored_mode}, {"serverUrl", "http://old"}})}}));
    ASSERT_TRUE(view.load_uri(kPageUri));
    ASSERT_TRUE(view.wait_until("document.querySelector('.active') !== null"));
    // json dump turns pick and field into JavaScript string literals with escapes, so tabs,
    // carriage returns and line feeds reach the field unchanged; an empty pick clicks nothing.
    run_ok(view, "const pick = " + json(c.pick).dump() + "; if (pick) document.getElementById(pick).click();"
                 "document.getElementById('url').value = " + json(c.field).dump() + ";"
                 "document.querySelector('.apply').click();");
    // The status takes this text only after set_mode's promise resolves, so reaching it means the
    // apply completed.
    ASSERT_TRUE(view.wait_until("document.getElementById('status').textContent === '已切换'"));
    EXPECT_EQ(run_ok(view, "return __calls;"),
              json::array({json::array({"get_mode", nullptr}), json::array({"get_zek_home", nullptr}),
                           json::array({"set_mode", c.sent})}));
  }
}

// __failSetMode is set only after boot, so get_mode and get_zek_home still succeed and only the
// set_mode call rejects.
TEST(SettingsPageApply, ShowsNothingWhenSetModeFails) {
  WebPage view(page_options({{substitute_interface({{"mode", "server"}, {"serverUrl", "http://old"}})}}));
  ASSERT_TRUE(view.load_uri(kPageUri));
  ASSERT_TRUE(view.wait_until("document.querySelector('.active') !== null"));
  run_ok(view, "__failSetMode = true; document.querySelector('.apply').click();");
  // A third call means set_mode ran. The 100 ms pump lets the rejection be handled before the
  // status is checked to be still empty.
  ASSERT_TRUE(view.wait_until("__calls.length === 3"));
  pump_main_loop(std::chrono::milliseconds(100));
  json state = run_ok(view, kShownState);
  EXPECT_EQ(state["status"], "");
  // The field was never edited, so the stored address is sent as it stood.
  EXPECT_EQ(run_ok(view, "return __calls[2];"),
            json::array({"set_mode", {{"mode", "server"}, {"serverUrl", "http://old"}}}));
}

// value is given in getComputedStyle's own form: colors as rgb() and lengths in px.
struct StyleCase {
  const char* selector;
  const char* property;
  const char* value;
};

// The stored mode is server, so the #m-server rows below check the active button's look and the
// #m-local rows the inactive one's.
TEST(SettingsPageLook, FollowsTheLookTableAndRendersIt) {
  WebPage view(page_options({{substitute_interface({{"mode", "server"}, {"serverUrl", ""}})}}));
  ASSERT_TRUE(view.load_uri(kPageUri));
  ASSERT_TRUE(view.wait_until("document.querySelector('.active') !== null"));

  const StyleCase styles[] = {
      {"body", "background-color", "rgb(15, 17, 21)"},
      {".card", "background-color", "rgb(23, 26, 33)"},
      {".card", "max-width", "560px"},
      {".card", "border-top-left-radius", "14px"},
      {"#m-server", "border-top-color", "rgb(79, 124, 255)"},
      {"#m-server", "background-color", "rgb(29, 42, 74)"},
      {"#m-local", "border-top-color", "rgb(44, 51, 66)"},
      {"#m-local", "color", "rgb(207, 214, 228)"},
      {".apply", "background-color", "rgb(79, 124, 255)"},
      {".apply", "color", "rgb(255, 255, 255)"},
      {".note", "color", "rgb(159, 180, 232)"},
      {".note", "line-height", "20.4px"},
  };
  for (const auto& s : styles) {
    EXPECT_EQ(run_ok(view, "return getComputedStyle(document.querySelector(" + json(s.selector).dump() +
                               ")).getPropertyValue(" + json(s.property).dump() + ");"),
              json(s.value))
        << s.selector << " " << s.property;
  }
  // The two mode buttons share the row equally.
  EXPECT_EQ(run_ok(view, "return document.getElementById('m-server').offsetWidth === "
                         "document.getElementById('m-local').offsetWidth;"),
            json(true));

  // The snapshot is kept for looking at; its page background and card are checked here.
  std::string path = std::string(ZEK_SNAPSHOT_DIR) + "/settings_page.png";
  // Pumping the loop gives the page time to paint before the snapshot is taken.
  pump_main_loop(std::chrono::milliseconds(200));
  ASSERT_TRUE(view.snapshot_png(path));
  // Cairo reads the PNG back from disk; the status check catches a missing or unreadable file.
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  // Each pixel is one 32-bit word with alpha in the top byte. Masking keeps the colour, so an
  // opaque rgb(15, 17, 21) reads 0x0f1115.
  auto pixel = [&](int x, int y) {
    // A flush is required before the pixel data is read directly.
    cairo_surface_flush(image);
    // Rows are addressed by stride, which may exceed four bytes times the width.
    const auto* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[x];
    return argb & 0xffffffu;
  };
  EXPECT_EQ(cairo_image_surface_get_width(image), 1280);
  EXPECT_EQ(cairo_image_surface_get_height(image), 840);
  // The point (4, 4) lies outside the centred card, on the body background.
  EXPECT_EQ(pixel(4, 4), 0x0f1115u);
  json card = run_ok(view, "const r = document.querySelector('.card').getBoundingClientRect();"
                           "return [Math.round(r.left), Math.round(r.top)];");
  // The card's box coordinates serve as image coordinates because the image matches the 1280 by
  // 840 viewport. The offset of 10 on each axis stays inside the 14px rounded corner: the point is
  // about 5.7 px from the corner's centre at 14, 14.
  EXPECT_EQ(pixel(card[0].get<int>() + 10, card[1].get<int>() + 10), 0x171a21u);
  cairo_surface_destroy(image);
}

}  // namespace
}  // namespace zek::testing

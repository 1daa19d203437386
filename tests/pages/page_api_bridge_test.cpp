// The page interface's folder, image, package-format and tray functions against the real window
// shell and the program's own configuration: each call reaches the bridge, which refuses it.
#include <gtest/gtest.h>

#include <string>

#include "src/config/app_context.hpp"
#include "tests/pages/folder_functions.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::testing {
namespace {

// Fixture with no members of its own: build_with, open_window, main_webview, wait_for_page and
// run_in all come from ShellTest.
class PageApiAtTheBridge : public ShellTest {};

TEST_F(PageApiAtTheBridge, RefusesEveryFamilyCallEvenFromTheSettingsPage) {
  // The shell is built from the program's generated context and built-in embedded files, so the
  // page is checked against the program's own permission rules and not a test list.
  build_with(config::generated_app_context(config::builtin_embedded_files()));
  auto page = main_webview(open_window("main", app_path("index.html")));
  // Stops here if the page never reaches this address, because the calls below would otherwise run
  // in the wrong document.
  ASSERT_TRUE(wait_for_page(page, "zek://localhost/index.html"));

  // Each call is awaited in its own try, so one refusal does not stop the rest. A call that
  // resolves is recorded as "answered", which no expected entry contains. Folder functions are
  // found by the Dir suffix on path's members.
  auto outcome = run_in(page, R"js(
    const z = window.__ZEK__;
    const calls = {};
    for (const name of Object.keys(z.path).filter((n) => n.endsWith("Dir"))) calls["path." + name] = () => z.path[name]();
    calls["path.resolveResource"] = () => z.path.resolveResource("icons/32x32.png");
    calls["tray.setShowMenuOnLeftClick"] = () => z.tray.setShowMenuOnLeftClick({ rid: 1, onLeft: true });
    calls["tray.setMenuOnLeftClick"] = () => z.tray.setMenuOnLeftClick({ rid: 1, onLeft: true });
    calls["app.bundleType"] = () => z.app.bundleType();
    const { Image } = z.image;
    calls["Image.new"] = () => Image.new([0, 0, 0, 0], 1, 1);
    calls["Image.fromBytes"] = () => Image.fromBytes(new Uint8Array([0x89, 0x50]));
    calls["Image.fromPath"] = () => Image.fromPath("icons/32x32.png");
    const held = new Image(1);
    calls["image.rgba"] = () => held.rgba();
    calls["image.size"] = () => held.size();
    calls["image.close"] = () => held.close();
    const refusals = {};
    for (const [name, call] of Object.entries(calls)) {
      try { await call(); refusals[name] = "answered"; } catch (e) { refusals[name] = e; }
    }
    return refusals;
  )js");
  ASSERT_TRUE(outcome) << outcome.error();

  // For example, refusal("image|new") gives "Command plugin:image|new not allowed by ACL".
  auto refusal = [](const std::string& command) { return "Command plugin:" + command + " not allowed by ACL"; };
  // Both tray functions map to the one show-menu command, and closing an image is refused as the
  // resources family's close.
  nlohmann::json expected = {
      {"path.resolveResource", refusal("path|resolve_directory")},
      {"tray.setShowMenuOnLeftClick", refusal("tray|set_show_menu_on_left_click")},
      {"tray.setMenuOnLeftClick", refusal("tray|set_show_menu_on_left_click")},
      {"app.bundleType", refusal("app|bundle_type")},
      {"Image.new", refusal("image|new")},
      {"Image.fromBytes", refusal("image|from_bytes")},
      {"Image.fromPath", refusal("image|from_path")},
      {"image.rgba", refusal("image|rgba")},
      {"image.size", refusal("image|size")},
      {"image.close", refusal("resources|close")},
  };
  // A Dir function on path that is missing from the table, or one the table has that path lacks,
  // leaves the two objects with different keys.
  for (const auto& [function, folder] : kFolderFunctions)
    expected["path." + std::string(function)] = refusal("path|resolve_directory");
  EXPECT_EQ(*outcome, expected);
}

}  // namespace
}  // namespace zek::testing

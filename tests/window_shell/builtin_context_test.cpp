// The program's own configuration in the shell: the settings page under the local scheme from
// the real embedded table, and the page interface scripts in every page.
#include <gtest/gtest.h>

#include "src/config/app_context.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::testing {
namespace {

class BuiltinContextTest : public ShellTest {};

TEST_F(BuiltinContextTest, EveryPathThatNamesNoFileServesTheSettingsPage) {
  auto stored = config::builtin_embedded_files().get("/index.html");
  ASSERT_TRUE(stored);
  const std::string settings_page(stored->begin(), stored->end());
  build_with(config::generated_app_context(config::builtin_embedded_files()));
  auto page = main_webview(open_window("main", app_path("index.html")));
  ASSERT_TRUE(wait_for_page(page, "zek://localhost/index.html"));
  for (std::string path : {"/", "/index", "/index.html", "/settings/general/more", "/INDEX.HTML", "/index.htm"}) {
    auto text = run_in(page, "return await (await fetch(" + json::Value("zek://localhost" + path).dump() + ")).text();");
    ASSERT_TRUE(text) << path << ": " << text.error();
    EXPECT_EQ(*text, settings_page) << path;
  }
  // The global page interface is there, after the bridge.
  EXPECT_EQ(run_in(page, "return typeof window.__ZEK__ === 'object' && typeof window.__ZEK_BRIDGE__ === 'object';"),
            json::Value(true));
}

}  // namespace
}  // namespace zek::testing

/*
 * Assembles a test application from the program's dispatcher, page interface scripts and link
 * opener around a one-file local page, opens it in a labelled window and waits for it to load. run
 * and call then execute script in that page and return its JSON result.
 */
#include "tests/shell/command_page.hpp"

#include "platform/link_opener/link_opener.hpp"
#include "src/config/app_context.hpp"
#include "src/shell/dispatcher.hpp"

namespace zek::shell::testing {

window_shell::WebView CommandPageTest::open_local_page(const std::string& window_label) {
  build({.files = {{"/index.html", "<!doctype html><title>commands</title><p>the test's local page"}},
         .page_api_scripts = config::PAGE_API_SCRIPTS()},
        dispatch_page_command, {link_opener::make_component()});
  auto page = main_webview(open_window(window_label, zek::testing::app_path("index.html")));
  // Throwing fails the calling test at once, instead of letting later script calls run against a
  // page that never loaded.
  if (!zek::testing::wait_for_page(page, "zek://localhost/index.html"))
    throw std::runtime_error("the local test page did not load");
  return page;
}

namespace {

json or_script_failure(std::expected<json, std::string> result) {
  // A failed script becomes a one-key object, so run and call return plain JSON that a test can
  // compare with EXPECT_EQ.
  if (!result) return {{"script failed", result.error()}};
  return *result;
}

}  // namespace

json CommandPageTest::run(const window_shell::WebView& page, const std::string& body) {
  return or_script_failure(zek::testing::run_in(page, body));
}

json CommandPageTest::call(const window_shell::WebView& page, const std::string& command, const std::string& args_js) {
  return or_script_failure(zek::testing::invoke_from(page, command, args_js, "window.__ZEK__.core.invoke"));
}

}  // namespace zek::shell::testing

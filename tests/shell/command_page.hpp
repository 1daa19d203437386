#pragma once
// The program's commands in the real engine: a test application assembled like the program's
// (its dispatcher, the link opener, its page interface scripts) around a local test page, which
// calls the commands as the settings page would.

#include <string>

#include <nlohmann/json.hpp>

#include "tests/window_shell/shell_test_support.hpp"

namespace zek::shell::testing {

using nlohmann::json;

class CommandPageTest : public zek::testing::ShellTest {
 protected:
  // Builds the application and gives the local test page, loaded, in a window of that label.
  window_shell::WebView open_local_page(const std::string& window_label = "main");

  // The result of an async function body run in the page, or {"script failed": text}.
  static json run(const window_shell::WebView& page, const std::string& body);
  // The command's answer through window.__ZEK__.core.invoke: {"ok": value} or {"error": text}.
  static json call(const window_shell::WebView& page, const std::string& command, const std::string& args_js = "{}");
};

}  // namespace zek::shell::testing

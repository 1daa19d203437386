#include "embedded/click_script_js.hpp"
#include "platform/link_opener/link_opener.hpp"

namespace zek::link_opener {

window_shell::Component make_component() {
  window_shell::Component component;
  component.name = std::string(kComponentName);
  // Nothing to read: whatever the settings hold, the opener keeps its defaults.
  component.initialize = [](const json::Value*) -> std::expected<std::any, std::string> { return std::any(); };
  component.page_scripts.emplace_back(click_script_js());
  return component;
}

}  // namespace zek::link_opener

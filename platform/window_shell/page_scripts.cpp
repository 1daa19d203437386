/*
 * Builds the ordered list of scripts a web view gets: the bridge script called with its labels, an
 * optional prototype freeze, each component's page scripts, the page interface scripts and, last,
 * the caller's own.
 */
#include "platform/window_shell/page_scripts.hpp"

#include "embedded/bridge_script_js.hpp"
#include "embedded/bridge_world_js.hpp"
#include "platform/json/json.hpp"
#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/bridge.hpp"

namespace zek::window_shell {

std::string bridge_script(const std::string& window_label, const std::string& webview_label) {
  std::string script(bridge_script_js());
  // The embedded text is followed by a call on it, with both labels as JSON strings, so quotes in
  // a label cannot break the script.
  script += "(" + json::quote(window_label) + "," + json::quote(webview_label) + ");";
  return script;
}

std::string bridge_world_script(const std::string& key) {
  std::string script(bridge_world_js());
  // Same shape, with the key and the message length limit as the arguments.
  script += "(" + json::quote(key) + "," + std::to_string(kMaxMessageLength) + ");";
  return script;
}

std::vector<PageScript> page_scripts_for(const AppState& app, const std::string& window_label,
                                         const std::string& webview_label, const std::vector<PageScript>& own) {
  std::vector<PageScript> scripts;
  scripts.push_back({bridge_script(window_label, webview_label), Frames::MainOnly});
  if (app.context.config.app.security.freeze_prototype)
    scripts.push_back({"Object.freeze(Object.prototype);", Frames::MainOnly});
  for (const auto& component : app.components)
    for (const auto& source : component.page_scripts) scripts.push_back({source, Frames::MainOnly});
  if (app.context.page_api_scripts)
    for (auto source : *app.context.page_api_scripts) scripts.push_back({std::string(source), Frames::MainOnly});
  scripts.insert(scripts.end(), own.begin(), own.end());
  return scripts;
}

}  // namespace zek::window_shell

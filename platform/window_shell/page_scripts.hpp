#pragma once
// The scripts every document of a web view gets at document start. In the page's world, in this
// order: the page's half of the bridge (with the web view's labels), the components' scripts, the
// page interface scripts when the configuration carries them, then the web view's own scripts.
// In the client's own script world: the bridge's own half, with the key.

#include <string>
#include <vector>

#include "platform/window_shell/window.hpp"

namespace zek::window_shell {

struct AppState;

std::string bridge_script(const std::string& window_label, const std::string& webview_label);
std::string bridge_world_script(const std::string& key);

std::vector<PageScript> page_scripts_for(const AppState& app, const std::string& window_label,
                                         const std::string& webview_label, const std::vector<PageScript>& own);

}  // namespace zek::window_shell

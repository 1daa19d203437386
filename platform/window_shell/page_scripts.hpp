#pragma once
// The scripts every document of a web view gets at document start, in this order: the bridge
// (with the key and the web view's labels), the components' scripts, the page interface scripts
// when the configuration carries them, then the web view's own scripts.

#include <string>
#include <vector>

#include "platform/window_shell/window.hpp"

namespace zek::window_shell {

struct AppState;

std::string bridge_script(const std::string& key, const std::string& window_label, const std::string& webview_label);

std::vector<PageScript> page_scripts_for(const AppState& app, const std::string& window_label,
                                         const std::string& webview_label, const std::vector<PageScript>& own);

}  // namespace zek::window_shell

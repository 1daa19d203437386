#pragma once
// Making the GTK and WebKit widgets behind windows and web views; main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/window_shell/window.hpp"

namespace zek::window_shell {

struct AppState;
struct WebViewState;

// The address a start page names: an absolute URL as parsed, or an application path resolved
// against the base address of the application's own pages.
Result<std::string> start_page_address(const AppState& app, const StartPage& start_page);

// A web view with its own user content manager, its page scripts and the bridge's message
// handler, tracking the address it commits. Not yet placed in any container.
std::shared_ptr<WebViewState> create_webview(const std::shared_ptr<AppState>& app, const std::string& window_label,
                                             const std::string& label, bool is_child,
                                             const std::vector<PageScript>& own_scripts);

// GTK works in whole logical pixels.
int to_pixels(double logical);

}  // namespace zek::window_shell

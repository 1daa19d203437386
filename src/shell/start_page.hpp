#pragma once

#include <string_view>

#include "platform/window_shell/window.hpp"
#include "src/shell/mode_config.hpp"

namespace zek::shell {

// Exactly "server": the configured address as the URL parser reads it, or the built-in address
// when it does not parse or is a javascript: address. Any other mode: the embedded settings page.
window_shell::StartPage choose_start_page(const ModeConfig& config);

// A javascript: address: navigating to it runs its script in the page that the web view shows
// (with that page's command access) instead of loading a new page. Every other address, a
// relative one included, loads a new document.
bool runs_in_current_page(std::string_view address);

}  // namespace zek::shell

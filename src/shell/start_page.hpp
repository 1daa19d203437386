#pragma once

#include "platform/window_shell/window.hpp"
#include "src/shell/mode_config.hpp"

namespace zek::shell {

// Exactly "server": the configured address as the URL parser reads it, or the built-in address
// when it does not parse. Any other mode: the embedded settings page.
window_shell::StartPage choose_start_page(const ModeConfig& config);

}  // namespace zek::shell

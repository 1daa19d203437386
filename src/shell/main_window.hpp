#pragma once

#include <expected>
#include <string>

#include "platform/window_shell/app.hpp"

namespace zek::shell {

inline constexpr std::string_view kMainLabel = "main";

// The setup hook: loads the mode configuration, writes the size line, creates the main window on
// its start page, then starts the start-up update task and the update thread. The error is the
// window shell's text for a failed window creation; no update runner starts then.
std::expected<void, std::string> setup_main_window(const window_shell::AppHandle& app);

}  // namespace zek::shell

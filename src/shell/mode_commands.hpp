#pragma once
// The three commands that run at once on the main thread: get_mode, set_mode, get_zek_home.

#include <expected>
#include <string>

#include "platform/window_shell/call.hpp"
#include "src/shell/mode_config.hpp"

namespace zek::shell {

// Answers the configuration in its compact form, or the error text.
void respond_mode_config(window_shell::Responder& responder, const std::expected<ModeConfig, std::string>& result);

// The loaded configuration; an unusable file gives the default.
ModeConfig get_mode();

// Takes "mode" and "serverUrl" (arguments are checked before anything is loaded), stores the new
// configuration and sends the main window to its page, when the main window holds no other web
// view and the address is no javascript: address. Gives the new configuration or the text the
// page receives.
std::expected<ModeConfig, std::string> set_mode(const window_shell::Call& call);

// The home folder as text, ill-formed UTF-8 shown as U+FFFD.
std::string get_zek_home();

}  // namespace zek::shell

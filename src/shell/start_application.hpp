#pragma once

#include "platform/window_shell/app.hpp"

namespace zek::shell {

// The application builder with the program's four registrations, in their order: the update
// component, the link opener, the page command dispatcher and the setup hook.
window_shell::AppBuilder assembled_app_builder();

// The program: assembles the application, builds the built-in configuration and hands the main
// thread to the window event loop. Never returns: the process ends with 0 when the last window
// closes and with 101 when start-up fails.
[[noreturn]] void start_application();

}  // namespace zek::shell

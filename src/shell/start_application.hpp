#pragma once

namespace zek::shell {

// The program: assembles the application, builds the built-in configuration and hands the main
// thread to the window event loop. Never returns: the process ends with 0 when the last window
// closes and with 101 when start-up fails.
[[noreturn]] void start_application();

}  // namespace zek::shell

#pragma once
// The process around the application: its arguments, clean-up before it ends, and starting it
// anew.

#include <string>
#include <vector>

namespace zek::window_shell {

// Records the program's path and arguments, once, while the application is built.
void record_process_arguments();

// The recorded arguments after the program's path.
std::vector<std::string> program_arguments();

// Standard output and standard error are flushed; nothing else needs cleaning in this client.
void cleanup_process_before_exit();

// Clean-up, then the same program with the same arguments as a new process; this one ends.
[[noreturn]] void restart_process();

}  // namespace zek::window_shell

#pragma once
// Stop reports: a start-up failure ends the program with a report on standard error that names
// the thread it happened on ('main' for the main thread) and exit code 101.

#include <string_view>

namespace zek::shell {

inline constexpr int kStopExitCode = 101;

// "thread 'NAME' stopped: MESSAGE" on standard error.
void report_stop(std::string_view thread_name, std::string_view message);

// Reports, flushes both streams and ends the process with code 101 without running destructors
// that other threads may still depend on.
[[noreturn]] void stop(std::string_view thread_name, std::string_view message);

}  // namespace zek::shell

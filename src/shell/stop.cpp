/*
 * Writes stop reports to standard error, and for stop also ends the process with kStopExitCode.
 */
#include "src/shell/stop.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zek::shell {

void report_stop(std::string_view thread_name, std::string_view message) {
  std::string report = "thread '";
  report += thread_name;
  report += "' stopped: ";
  report += message;
  report += '\n';
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
}

void stop(std::string_view thread_name, std::string_view message) {
  report_stop(thread_name, message);
  // fflush(nullptr) flushes every output stream, because _Exit skips the flushing that exit would
  // do.
  std::fflush(nullptr);
  std::_Exit(kStopExitCode);
}

}  // namespace zek::shell

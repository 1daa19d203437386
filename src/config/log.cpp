#include "src/config/log.hpp"

#include <cstdio>

namespace zek::config {

std::string log_text(std::string_view message) {
  std::string line;
  line.reserve(kLogTag.size() + message.size() + 1);
  line += kLogTag;
  line += message;
  line += '\n';
  return line;
}

void log_line(std::string_view message) {
  const std::string line = log_text(message);
  // The stream lock keeps the line whole against other threads; the flush hands it to the
  // terminal or pipe at once.
  flockfile(stdout);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  funlockfile(stdout);
}

}  // namespace zek::config

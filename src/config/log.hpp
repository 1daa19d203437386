#pragma once
// Log lines: one line on standard output with the program's tag, written whole and flushed, so
// that lines from several threads never interleave.

#include <string>
#include <string_view>

namespace zek::config {

inline constexpr std::string_view kLogTag = "[zek-desktop] ";

// The tag, the message and a line feed.
std::string log_text(std::string_view message);

void log_line(std::string_view message);

}  // namespace zek::config

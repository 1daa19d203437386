#pragma once

#include <cstring>
#include <string>

namespace zek::update_component {

// "No such file or directory (os error 2)".
inline std::string errno_text(int code) {
  char buffer[256];
  return std::string(strerror_r(code, buffer, sizeof buffer)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace zek::update_component

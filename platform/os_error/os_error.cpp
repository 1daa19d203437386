#include "platform/os_error/os_error.hpp"

#include <cstring>

namespace zek::os_error {

std::string text(int code) {
  char buffer[256];
  // The GNU strerror_r returns the message, which need not be in the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace zek::os_error

#pragma once

#include <string>

namespace zek::os_error {

// How an operating-system error reads for pages and logs: "No such file or directory (os error 2)".
std::string text(int code);

}  // namespace zek::os_error

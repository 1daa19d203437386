#pragma once

#include <string>

namespace zek::shell {

// How an operating-system error reads for pages and logs: "No such file or directory (os error 2)".
std::string os_error_text(int code);

}  // namespace zek::shell

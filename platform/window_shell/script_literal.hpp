#pragma once
// JSON values written into scripts that the shell evaluates in pages.

#include <string>

#include "platform/json/json.hpp"

namespace zek::window_shell {

// JSON text is a JavaScript literal; text that is not UTF-8 is written with U+FFFD instead of
// failing, since answers may carry bytes from the file system.
inline std::string script_literal(const json::Value& value) {
  return value.dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

}  // namespace zek::window_shell

#pragma once
// JSON values written into scripts that the shell evaluates in pages.

#include <string>
#include <type_traits>

#include "platform/json/json.hpp"

namespace zek::window_shell {

// JSON text is a JavaScript literal; text that is not UTF-8 is written with U+FFFD instead of
// failing, since answers may carry bytes from the file system.
// Json is never deduced, so texts and numbers convert to json::Value.
template <class Json = json::Value>
std::string script_literal(const std::type_identity_t<Json>& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zek::window_shell

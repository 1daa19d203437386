#pragma once

#include <string_view>

namespace zek::update_component {

// Well-formed UTF-8 by RFC 3629: shortest forms only, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text);

}  // namespace zek::update_component

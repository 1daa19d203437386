#pragma once

#include <string_view>

namespace zek::update_component {

// The reason phrase that the IANA HTTP status code registry gives a code ("Not Found" for 404),
// or "<unknown status code>".
std::string_view reason_phrase(long status);

}  // namespace zek::update_component

// UTF-8 decoding and encoding as the URL parser needs them.
#pragma once

#include <string>
#include <string_view>

namespace zek::url {

// Every ill-formed sequence becomes one U+FFFD per maximal subpart, as browsers do.
std::u32string utf8_decode_without_bom(std::string_view bytes);

// Appends the UTF-8 encoding of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

std::string utf8_encode(std::u32string_view text);

}  // namespace zek::url

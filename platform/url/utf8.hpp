// UTF-8 decoding and encoding as the URL parser needs them.
#pragma once

#include <string>
#include <string_view>

namespace zek::url {

// Every ill-formed sequence becomes one U+FFFD per maximal subpart, as browsers do.
std::u32string utf8_decode_without_bom(std::string_view bytes);

// Whether the bytes hold no ill-formed sequence, so that decoding changes nothing.
bool is_well_formed_utf8(std::string_view bytes);

// https://encoding.spec.whatwg.org/#utf-8-encode of Unicode scalar values
std::string utf8_encode(std::u32string_view text);

}  // namespace zek::url

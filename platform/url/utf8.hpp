// UTF-8 decoding and encoding as the URL parser needs them, and the check and repair of UTF-8
// bytes that come from outside.
#pragma once

#include <string>
#include <string_view>

namespace zek::url {

// Every ill-formed sequence becomes one U+FFFD per maximal subpart, as browsers do.
std::u32string utf8_decode_without_bom(std::string_view bytes);

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF;
// decoding such bytes changes nothing.
bool is_well_formed_utf8(std::string_view bytes);

// The bytes with every maximal ill-formed subpart replaced by U+FFFD: what decoding and
// encoding again gives, without the detour through code points.
std::string utf8_lossy(std::string_view bytes);

// https://encoding.spec.whatwg.org/#utf-8-encode of Unicode scalar values
std::string utf8_encode(std::u32string_view text);

}  // namespace zek::url

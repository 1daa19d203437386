// Percent-encoding and -decoding, https://url.spec.whatwg.org/#percent-encoded-bytes
#pragma once

#include <string>
#include <string_view>

namespace zek::url {

// The percent-encode sets the parser uses; each one holds the one before it in the
// standard's chain (C0 control < fragment, C0 control < query < special-query,
// query < path < userinfo).
enum class PercentEncodeSet { c0_control, fragment, query, special_query, path, userinfo };

bool in_percent_encode_set(char32_t c, PercentEncodeSet set);

// Appends the UTF-8 percent-encoding of one code point.
void append_utf8_percent_encoded(std::string& out, char32_t c, PercentEncodeSet set);

// Percent-encodes a UTF-8 text byte by byte (the standard's "percent-encode after
// encoding" with UTF-8, spaces not as plus).
std::string percent_encode_after_encoding(std::string_view utf8, PercentEncodeSet set);

std::string percent_decode(std::string_view input);

}  // namespace zek::url

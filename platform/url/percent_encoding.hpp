// Percent-encoding and -decoding, https://url.spec.whatwg.org/#percent-encoded-bytes
#pragma once

#include <string>
#include <string_view>

namespace zek::url {

// The percent-encode sets the parser uses; each one holds the one before it in the
// standard's chain (C0 control < fragment, C0 control < query < special-query,
// query < path < userinfo).
enum class PercentEncodeSet { c0_control, fragment, query, special_query, path, userinfo };

// Appends text (well-formed UTF-8) with the code points in set UTF-8 percent-encoded: the
// standard's "UTF-8 percent-encode" for each code point, which for UTF-8 is the same as its
// "percent-encode after encoding" with spaces not as plus. Every byte of a non-ASCII code
// point is above U+007E and so in each set, so the bytes are looked at one by one.
void append_percent_encoded(std::string& out, std::string_view text, PercentEncodeSet set);

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input);

}  // namespace zek::url

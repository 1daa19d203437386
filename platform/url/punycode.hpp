// Punycode, RFC 3492, as IDNA uses it for the text of a label after "xn--".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zek::url {

// Decodes the text after "xn--"; fails on a character that is no Punycode digit, on an
// overflow and on a result that is no Unicode scalar value.
std::optional<std::u32string> punycode_decode(std::string_view input);

// Appends the encoding of a label (without "xn--"); false on an overflow.
bool append_punycode(std::string& out, std::u32string_view label);

}  // namespace zek::url

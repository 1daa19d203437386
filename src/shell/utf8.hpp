#pragma once
// UTF-8 checks for bytes that come from outside: files, the environment, path names.

#include <string>
#include <string_view>

namespace zek::shell {

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes with every maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace zek::shell

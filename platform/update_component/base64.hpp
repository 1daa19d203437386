#pragma once
// Base64 of RFC 4648 with the standard alphabet and canonical "=" padding, with an error text
// that says what is wrong and where.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zek::update_component {

// The decoded bytes, or one of "Invalid symbol B, offset O.", "Invalid input length: N",
// "Invalid last symbol B, offset O." and "Invalid padding" (B a byte's decimal value, O its
// offset from 0). An "=" that stands first or second in its group of four, or that a symbol
// follows, is reported as an invalid symbol at the offset of the first "=".
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}  // namespace zek::update_component

/*
 * Walks the text one sequence at a time: the lead byte gives the length, continuation bytes are
 * checked and folded into a code point, and overlong forms, surrogates and values above U+10FFFF
 * are rejected.
 */
#include "platform/update_component/utf8_check.hpp"

#include <cstddef>

namespace zek::update_component {
namespace {

// The length of the sequence that a lead byte starts, or 0 for a byte that starts none.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong two-byte forms, and F5 and above only values above
  // U+10FFFF, so they start no sequence.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool is_utf8(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequence_length(byte(at));
    if (length == 0 || text.size() - at < length) return false;
    // 0x7F >> length keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for
    // 4.
    char32_t code_point = length == 1 ? byte(at) : byte(at) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      if ((byte(at + i) & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (byte(at + i) & 0x3F);
    }
    // For example E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 decodes to
    // U+D800, a surrogate.
    if (code_point < kShortest[length] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
      return false;
    at += length;
  }
  return true;
}

}  // namespace zek::update_component

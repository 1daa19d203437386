/*
 * Decodes UTF-8 into code points, checks it, repairs it, and encodes code points back. Every
 * public function walks the bytes with sequence_at, which reports the sequence starting at a
 * position as either well formed or as a maximal ill-formed subpart, together with its length.
 * decode turns a well-formed sequence into its scalar value, and append_utf8 writes scalar values
 * out again. Each call of sequence_at consumes at least one byte, so every loop ends, and each
 * ill-formed subpart yields exactly one U+FFFD.
 */
#include "platform/url/utf8.hpp"

#include <cstddef>

namespace zek::url {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

// The code point's range picks 1 to 4 bytes. The lead byte's high bits mark the length, and each
// continuation carries 6 bits. Example: U+00E9 is below 0x800, so it becomes 0xC0|(0xE9>>6)=0xC3
// and then 0x80|(0xE9&0x3F)=0xA9.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

struct Sequence {
  std::size_t length = 0;  // of the well-formed sequence, or of the maximal ill-formed subpart
  bool well_formed = false;
};

// https://www.unicode.org/versions/latest/core-spec/chapter-3/#G27506 (well-formed UTF-8
// byte sequences): the lead byte gives the number of continuation bytes and the range of the
// first; the others are 80..BF. An ill-formed sequence ends at the first byte out of range,
// which is how the UTF-8 decoder of https://encoding.spec.whatwg.org/#utf-8-decoder cuts it.
Sequence sequence_at(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {1, true};

  std::size_t continuations = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // Continuation bytes 80..BF, C0, C1 and F5..FF cannot start a sequence; they fall to the else
  // branch below as a 1-byte ill-formed subpart.
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    // E0 narrows the first continuation to A0..BF to refuse overlong forms, and ED narrows it to
    // 80..9F to refuse surrogates.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    // F0 refuses overlong four-byte forms, and F4 refuses anything above U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }

  std::size_t length = 1;
  for (std::size_t i = 0; i < continuations; ++i, ++length) {
    // Input that ends early gives the bytes read so far as the subpart: "E2 82" at the end yields
    // {2, false}.
    if (at + length >= bytes.size()) return {length, false};
    const auto next = static_cast<unsigned char>(bytes[at + length]);
    // The out-of-range byte is not consumed, so it starts the next sequence: "E2 41" gives {1,
    // false} and then 'A'.
    if (next < low || next > high) return {length, false};
    // Only the first continuation has a narrowed range.
    low = 0x80;
    high = 0xBF;
  }
  return {length, true};
}

// The scalar value of a well-formed sequence.
char32_t decode(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  // The mask keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4.
  // Example: "C3 A9" gives (0x03<<6)|0x29 = 0xE9.
  char32_t code_point = lead & (0x7F >> sequence.size());
  for (char continuation : sequence.substr(1))
    code_point = (code_point << 6) | (static_cast<unsigned char>(continuation) & 0x3F);
  return code_point;
}

}  // namespace

// https://encoding.spec.whatwg.org/#utf-8-decode-without-bom
std::u32string utf8_decode_without_bom(std::string_view bytes) {
  std::u32string out;
  // Each sequence yields one code point from at least one byte, so bytes.size() is an upper bound.
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Sequence sequence = sequence_at(bytes, at);
    out.push_back(sequence.well_formed ? decode(bytes.substr(at, sequence.length))
                                       : replacement_character);
    at += sequence.length;
  }
  return out;
}

bool is_well_formed_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Sequence sequence = sequence_at(bytes, at);
    if (!sequence.well_formed) return false;
    at += sequence.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Sequence sequence = sequence_at(bytes, at);
    // Well-formed bytes are copied as they stand, since decoding and encoding them again would
    // give the same bytes.
    if (sequence.well_formed)
      text.append(bytes.substr(at, sequence.length));
    else
      append_utf8(text, replacement_character);
    at += sequence.length;
  }
  return text;
}

std::string utf8_encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

}  // namespace zek::url

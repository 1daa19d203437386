/*
 * Walks the bytes one sequence at a time. sequence_at classifies the sequence at an offset from
 * its lead byte and the allowed range of each continuation byte. is_valid_utf8 stops at the first
 * ill-formed sequence. utf8_lossy copies each well-formed sequence and writes one U+FFFD in place
 * of each ill-formed subpart.
 */
#include "src/shell/utf8.hpp"

#include <cstddef>

namespace zek::shell {
namespace {

struct Sequence {
  std::size_t length = 0;  // of the well-formed sequence, or of the maximal ill-formed subpart
  bool well_formed = false;
};

// The ranges of the Unicode Standard's table of well-formed UTF-8 byte sequences.
Sequence sequence_at(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {1, true};

  std::size_t continuations = 0;
  // low and high bound only the first continuation byte; the loop resets them to 0x80..0xBF for
  // every later one.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // The narrowed first continuations shut out overlong forms (E0 from A0, F0 from 90), surrogates
  // (ED up to 9F) and code points above U+10FFFF (F4 up to 8F).
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
  } else if (lead == 0xE0) {
    continuations = 2;
    low = 0xA0;
  } else if (lead == 0xED) {
    continuations = 2;
    high = 0x9F;
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    continuations = 2;
  } else if (lead == 0xF0) {
    continuations = 3;
    low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    continuations = 3;
  } else if (lead == 0xF4) {
    continuations = 3;
    high = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5..FF never start a sequence and are taken one byte at a
    // time.
    return {1, false};
  }

  std::size_t length = 1;
  for (std::size_t i = 0; i < continuations; ++i, ++length) {
    // A sequence cut off by the end counts its bytes so far; for example E2 82 at the end gives
    // {2, false}, one U+FFFD for both.
    if (at + length >= bytes.size()) return {length, false};
    const auto next = static_cast<unsigned char>(bytes[at + length]);
    // The bad byte is not counted, so the next pass starts at it; for example E2 41 gives {1,
    // false}, and then 'A' is read on its own.
    if (next < low || next > high) return {length, false};
    low = 0x80;
    high = 0xBF;
  }
  return {length, true};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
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
    if (sequence.well_formed)
      text.append(bytes.substr(at, sequence.length));
    else
      text += "\xEF\xBF\xBD";
    at += sequence.length;
  }
  return text;
}

}  // namespace zek::shell

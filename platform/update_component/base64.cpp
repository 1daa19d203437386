/*
 * Decodes standard-alphabet Base64 in two passes. The first pass checks every symbol against a
 * lookup table, then the group length and where the "=" padding falls. The second pass packs six
 * bits per symbol into bytes. Error texts carry the offending byte's decimal value and its offset.
 */
#include "platform/update_component/base64.hpp"

#include <algorithm>
#include <array>

namespace zek::update_component {
namespace {

constexpr int kNotInAlphabet = -1;

// Maps each byte value to its six-bit value, or to kNotInAlphabet for the 192 bytes outside the
// alphabet; "=" is among those, so padding never passes as data.
constexpr std::array<int, 256> kSextets = [] {
  std::array<int, 256> table{};
  table.fill(kNotInAlphabet);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  return table;
}();

std::string invalid_symbol(unsigned char byte, std::size_t offset) {
  return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
  // Without any "=", find gives npos and the whole text counts as data.
  const std::size_t padding_start = std::min(text.find('='), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (i < padding_start) {
      if (kSextets[byte] == kNotInAlphabet) return std::unexpected(invalid_symbol(byte, i));
    } else if (byte != '=') {
      // A stray non-alphabet byte after the padding is named itself; an alphabet symbol there is
      // blamed on the first "=" instead.
      if (kSextets[byte] == kNotInAlphabet) return std::unexpected(invalid_symbol(byte, i));
      return std::unexpected(invalid_symbol('=', padding_start));  // a symbol after the padding
    }
  }
  // Only a remainder of 1 is impossible: one symbol holds six bits, too few for a byte; remainders
  // 2 and 3 give one and two bytes.
  const std::size_t tail = padding_start % 4;  // symbols in the last group
  if (padding_start < text.size() && tail < 2) return std::unexpected(invalid_symbol('=', padding_start));
  if (tail == 1) return std::unexpected("Invalid input length: " + std::to_string(padding_start));

  std::vector<std::uint8_t> bytes;
  // An upper bound: each full group gives three bytes, and a partial group at most two.
  bytes.reserve(padding_start / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (std::size_t i = 0; i < padding_start; ++i) {
    // bit_count stays below 8 after each step, so at most 13 bits are held and nothing overflows.
    bits = (bits << 6) | static_cast<std::uint32_t>(kSextets[static_cast<unsigned char>(text[i])]);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> bit_count));
      bits &= (1u << bit_count) - 1;
    }
  }
  // Canonical form: the bits that the last symbol carries beyond the last byte are zero.
  if (bits != 0) {
    const std::size_t last = padding_start - 1;
    return std::unexpected("Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[last])) +
                           ", offset " + std::to_string(last) + ".");
  }
  // The padding must fill the last group exactly: "TQ" and "TQ=" both fail here.
  const std::size_t padding_needed = tail == 0 ? 0 : 4 - tail;
  if (text.size() - padding_start != padding_needed) return std::unexpected("Invalid padding");
  return bytes;
}

}  // namespace zek::update_component

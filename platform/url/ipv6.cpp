#include "platform/url/ipv6.hpp"

#include <optional>
#include <utility>

#include "platform/url/code_points.hpp"
#include "platform/url/parse_error.hpp"

namespace zek::url {

namespace {

constexpr char32_t eof = 0xFFFFFFFF;

}  // namespace

// https://url.spec.whatwg.org/#concept-ipv6-parser
std::expected<Ipv6Address, std::string_view> parse_ipv6(std::string_view input) {
  const auto failure = std::unexpected(parse_error::invalid_ipv6_address);
  std::size_t pointer = 0;
  const auto c_at = [&](std::size_t at) -> char32_t {
    return at < input.size() ? static_cast<unsigned char>(input[at]) : eof;
  };
  const auto c = [&] { return c_at(pointer); };

  // 1. Let address be a new IPv6 address whose IPv6 pieces are all 0.
  Ipv6Address address{};
  // 2. Let pieceIndex be 0.
  std::size_t piece_index = 0;
  // 3. Let compress be null.
  std::optional<std::size_t> compress;

  // 5. If c is U+003A (:), then:
  if (c() == U':') {
    // 1. If remaining does not start with U+003A (:), IPv6-invalid-compression validation
    // error, return failure.
    if (c_at(pointer + 1) != U':') return failure;
    // 2. Increase pointer by 2.
    pointer += 2;
    // 3. Increase pieceIndex by 1 and then set compress to pieceIndex.
    ++piece_index;
    compress = piece_index;
  }

  // 6. While c is not the EOF code point:
  while (c() != eof) {
    // 1. If pieceIndex is 8, IPv6-too-many-pieces validation error, return failure.
    if (piece_index == 8) return failure;

    // 2. If c is U+003A (:), then:
    if (c() == U':') {
      // 1. If compress is non-null, IPv6-multiple-compression validation error, return failure.
      if (compress) return failure;
      // 2. Increase pointer and pieceIndex by 1, set compress to pieceIndex, and then continue.
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }

    // 3. Let value and length be 0.
    unsigned value = 0;
    std::size_t length = 0;

    // 4. While length is less than 4 and c is an ASCII hex digit, set value to value × 0x10 +
    // c interpreted as hexadecimal number, and increase pointer and length by 1.
    while (length < 4 && is_ascii_hex_digit(c())) {
      value = value * 0x10 + hex_digit_value(c());
      ++pointer;
      ++length;
    }

    // 5. If c is U+002E (.), then:
    if (c() == U'.') {
      // 1. If length is 0, IPv4-in-IPv6-invalid-code-point validation error, return failure.
      if (length == 0) return failure;
      // 2. Decrease pointer by length.
      pointer -= length;
      // 3. If pieceIndex is greater than 6, IPv4-in-IPv6-too-many-pieces validation error,
      // return failure.
      if (piece_index > 6) return failure;
      // 4. Let numbersSeen be 0.
      int numbers_seen = 0;
      // 5. While c is not the EOF code point:
      while (c() != eof) {
        // 1. Let ipv4Piece be null.
        std::optional<unsigned> ipv4_piece;
        // 2. If numbersSeen is greater than 0, then: if c is a U+002E (.) and numbersSeen is
        // less than 4, then increase pointer by 1; otherwise, validation error, return failure.
        if (numbers_seen > 0) {
          if (c() == U'.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return failure;
          }
        }
        // 3. If c is not an ASCII digit, IPv4-in-IPv6-invalid-code-point validation error,
        // return failure.
        if (!is_ascii_digit(c())) return failure;
        // 4. While c is an ASCII digit:
        while (is_ascii_digit(c())) {
          // 1. Let number be c interpreted as decimal number.
          const unsigned number = c() - U'0';
          // 2. If ipv4Piece is null, then set ipv4Piece to number. Otherwise, if ipv4Piece is
          // 0, validation error, return failure. Otherwise, set ipv4Piece to ipv4Piece × 10 +
          // number.
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return failure;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          // 3. If ipv4Piece is greater than 255, validation error, return failure.
          if (*ipv4_piece > 255) return failure;
          // 4. Increase pointer by 1.
          ++pointer;
        }
        // 5. Set address[pieceIndex] to address[pieceIndex] × 0x100 + ipv4Piece.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        // 6. Increase numbersSeen by 1.
        ++numbers_seen;
        // 7. If numbersSeen is 2 or 4, then increase pieceIndex by 1.
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      // 6. If numbersSeen is not 4, IPv4-in-IPv6-too-few-parts validation error, return failure.
      if (numbers_seen != 4) return failure;
      // 7. Break.
      break;
    }
    // 6. Otherwise, if c is U+003A (:): increase pointer by 1; if c is the EOF code point,
    // IPv6-invalid-code-point validation error, return failure.
    else if (c() == U':') {
      ++pointer;
      if (c() == eof) return failure;
    }
    // 7. Otherwise, if c is not the EOF code point, IPv6-invalid-code-point validation error,
    // return failure.
    else if (c() != eof) {
      return failure;
    }

    // 8. Set address[pieceIndex] to value.
    address[piece_index] = static_cast<std::uint16_t>(value);
    // 9. Increase pieceIndex by 1.
    ++piece_index;
  }

  // 7. If compress is non-null, then:
  if (compress) {
    // 1. Let swaps be pieceIndex − compress.
    std::size_t swaps = piece_index - *compress;
    // 2. Set pieceIndex to 7.
    piece_index = 7;
    // 3. While pieceIndex is not 0 and swaps is greater than 0, swap address[pieceIndex] with
    // address[compress + swaps − 1], and then decrease both pieceIndex and swaps by 1.
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  }
  // 8. Otherwise, if compress is null and pieceIndex is not 8, IPv6-too-few-pieces
  // validation error, return failure.
  else if (piece_index != 8) {
    return failure;
  }

  // 9. Return address.
  return address;
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
std::string serialize_ipv6(const Ipv6Address& address) {
  // 1. Let output be the empty string.
  std::string output;

  // 2. Let compress be an index to the first IPv6 piece in the first longest sequences of
  // address's IPv6 pieces that are 0. If there is no sequence of address's IPv6 pieces that
  // are 0 that is longer than 1, then set compress to null.
  std::optional<std::size_t> compress;
  std::size_t longest = 1;
  for (std::size_t start = 0; start < address.size();) {
    if (address[start] != 0) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < address.size() && address[end] == 0) ++end;
    if (end - start > longest) {
      longest = end - start;
      compress = start;
    }
    start = end;
  }

  // 3. Let ignore0 be false.
  bool ignore0 = false;

  // 4. For each pieceIndex in the range 0 to 7, inclusive:
  static constexpr char lower_hex[] = "0123456789abcdef";
  for (std::size_t piece_index = 0; piece_index < address.size(); ++piece_index) {
    // 1. If ignore0 is true and address[pieceIndex] is 0, then continue.
    if (ignore0 && address[piece_index] == 0) continue;
    // 2. Otherwise, if ignore0 is true, set ignore0 to false.
    ignore0 = false;
    // 3. If compress is pieceIndex, then: append "::" if pieceIndex is 0 and ":" otherwise,
    // set ignore0 to true, and continue.
    if (compress == piece_index) {
      output += piece_index == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    // 4. Append address[pieceIndex], represented as the shortest possible lowercase
    // hexadecimal number, to output.
    const unsigned piece = address[piece_index];
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      if (leading && digit == 0 && shift != 0) continue;
      leading = false;
      output.push_back(lower_hex[digit]);
    }
    // 5. If pieceIndex is not 7, then append U+003A (:) to output.
    if (piece_index != 7) output.push_back(':');
  }

  // 5. Return output.
  return output;
}

}  // namespace zek::url

#include "platform/url/percent_encoding.hpp"

#include <array>
#include <cstdint>

#include "platform/url/code_points.hpp"

namespace zek::url {

namespace {

constexpr char upper_hex[] = "0123456789ABCDEF";

constexpr std::uint8_t bit(PercentEncodeSet set) {
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(set));
}

// https://url.spec.whatwg.org/#c0-control-percent-encode-set and the sets after it
constexpr bool in_set(unsigned c, PercentEncodeSet set) {
  // https://url.spec.whatwg.org/#c0-control-percent-encode-set
  if (c <= 0x1F || c > 0x7E) return true;
  switch (set) {
    case PercentEncodeSet::c0_control:
      return false;
    // https://url.spec.whatwg.org/#fragment-percent-encode-set
    case PercentEncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    // https://url.spec.whatwg.org/#special-query-percent-encode-set
    case PercentEncodeSet::special_query:
      if (c == '\'') return true;
      [[fallthrough]];
    // https://url.spec.whatwg.org/#query-percent-encode-set
    case PercentEncodeSet::query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    // https://url.spec.whatwg.org/#userinfo-percent-encode-set
    case PercentEncodeSet::userinfo:
      if (c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
          c == '|')
        return true;
      [[fallthrough]];
    // https://url.spec.whatwg.org/#path-percent-encode-set
    case PercentEncodeSet::path:
      return in_set(c, PercentEncodeSet::query) || c == '?' || c == '^' || c == '`' ||
             c == '{' || c == '}';
  }
  return false;
}

// For each byte, one bit per set that holds it.
constexpr std::array<std::uint8_t, 256> set_bits = [] {
  std::array<std::uint8_t, 256> bits{};
  for (unsigned c = 0; c < 256; ++c) {
    for (auto set : {PercentEncodeSet::c0_control, PercentEncodeSet::fragment,
                     PercentEncodeSet::query, PercentEncodeSet::special_query,
                     PercentEncodeSet::path, PercentEncodeSet::userinfo}) {
      if (in_set(c, set)) bits[c] |= bit(set);
    }
  }
  return bits;
}();

}  // namespace

// https://url.spec.whatwg.org/#string-utf-8-percent-encode
void append_percent_encoded(std::string& out, std::string_view text, PercentEncodeSet set) {
  const std::uint8_t mask = bit(set);
  std::size_t kept = 0;  // start of the bytes not yet appended, which need no encoding
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((set_bits[byte] & mask) == 0) continue;
    out.append(text, kept, i - kept);
    // https://url.spec.whatwg.org/#percent-encode
    const char encoded[] = {'%', upper_hex[byte >> 4], upper_hex[byte & 0x0F]};
    out.append(encoded, sizeof encoded);
    kept = i + 1;
  }
  out.append(text, kept, text.size() - kept);
}

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const unsigned char byte = input[i];
    // 1. A byte that is not the start of "%" and two hex digits is kept.
    if (byte != '%' || i + 2 >= input.size() || !is_ascii_hex_digit(input[i + 1]) ||
        !is_ascii_hex_digit(input[i + 2])) {
      output.push_back(static_cast<char>(byte));
      continue;
    }
    // 2. Otherwise the two hex digits give the byte, and both are skipped.
    output.push_back(static_cast<char>(hex_digit_value(input[i + 1]) * 16 +
                                       hex_digit_value(input[i + 2])));
    i += 2;
  }
  return output;
}

}  // namespace zek::url

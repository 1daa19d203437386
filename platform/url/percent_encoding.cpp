#include "platform/url/percent_encoding.hpp"

#include "platform/url/code_points.hpp"
#include "platform/url/utf8.hpp"

namespace zek::url {

namespace {

constexpr char upper_hex[] = "0123456789ABCDEF";

// https://url.spec.whatwg.org/#percent-encode
void append_percent_encoded_byte(std::string& out, unsigned char byte) {
  out.push_back('%');
  out.push_back(upper_hex[byte >> 4]);
  out.push_back(upper_hex[byte & 0x0F]);
}

}  // namespace

// https://url.spec.whatwg.org/#c0-control-percent-encode-set and the sets after it
bool in_percent_encode_set(char32_t c, PercentEncodeSet set) {
  // https://url.spec.whatwg.org/#c0-control-percent-encode-set
  if (c <= 0x1F || c > 0x7E) return true;
  switch (set) {
    case PercentEncodeSet::c0_control:
      return false;
    // https://url.spec.whatwg.org/#fragment-percent-encode-set
    case PercentEncodeSet::fragment:
      return c == U' ' || c == U'"' || c == U'<' || c == U'>' || c == U'`';
    // https://url.spec.whatwg.org/#special-query-percent-encode-set
    case PercentEncodeSet::special_query:
      if (c == U'\'') return true;
      [[fallthrough]];
    // https://url.spec.whatwg.org/#query-percent-encode-set
    case PercentEncodeSet::query:
      return c == U' ' || c == U'"' || c == U'#' || c == U'<' || c == U'>';
    // https://url.spec.whatwg.org/#userinfo-percent-encode-set
    case PercentEncodeSet::userinfo:
      if (c == U'/' || c == U':' || c == U';' || c == U'=' || c == U'@' ||
          (c >= U'[' && c <= U'^') || c == U'|')
        return true;
      [[fallthrough]];
    // https://url.spec.whatwg.org/#path-percent-encode-set
    case PercentEncodeSet::path:
      return in_percent_encode_set(c, PercentEncodeSet::query) || c == U'?' || c == U'^' ||
             c == U'`' || c == U'{' || c == U'}';
  }
  return false;
}

// https://url.spec.whatwg.org/#utf-8-percent-encode
void append_utf8_percent_encoded(std::string& out, char32_t c, PercentEncodeSet set) {
  if (!in_percent_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  std::string bytes;
  append_utf8(bytes, c);
  for (unsigned char byte : bytes) append_percent_encoded_byte(out, byte);
}

// https://url.spec.whatwg.org/#string-percent-encode-after-encoding
std::string percent_encode_after_encoding(std::string_view utf8, PercentEncodeSet set) {
  std::string out;
  out.reserve(utf8.size());
  // NOTE: the encoding is always UTF-8, so every byte of a non-ASCII code point is above
  // U+007E and lands in each set; looking at bytes alone therefore gives the same result.
  for (unsigned char byte : utf8) {
    if (in_percent_encode_set(byte, set)) {
      append_percent_encoded_byte(out, byte);
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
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

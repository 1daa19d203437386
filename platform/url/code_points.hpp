// Code point classes of the Infra Standard and the URL Standard.
#pragma once

#include <string>
#include <string_view>

namespace zek::url {

// https://infra.spec.whatwg.org/#ascii-code-point and the classes after it
constexpr bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool is_ascii_upper_alpha(char32_t c) { return c >= U'A' && c <= U'Z'; }
constexpr bool is_ascii_lower_alpha(char32_t c) { return c >= U'a' && c <= U'z'; }
constexpr bool is_ascii_alpha(char32_t c) {
  return is_ascii_upper_alpha(c) || is_ascii_lower_alpha(c);
}
constexpr bool is_ascii_alphanumeric(char32_t c) { return is_ascii_digit(c) || is_ascii_alpha(c); }
constexpr bool is_ascii_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f');
}
constexpr char32_t to_ascii_lower(char32_t c) { return is_ascii_upper_alpha(c) ? c + 0x20 : c; }

// https://infra.spec.whatwg.org/#ascii-lowercase, in place on UTF-8 bytes (no byte of a
// multi-byte sequence is ASCII)
constexpr void ascii_lowercase(std::string& text) {
  for (char& c : text) c = static_cast<char>(to_ascii_lower(static_cast<unsigned char>(c)));
}

// https://infra.spec.whatwg.org/#ascii-string, of code points or of their UTF-8 bytes
constexpr bool is_ascii_string(std::u32string_view text) {
  for (char32_t c : text) {
    if (c > 0x7F) return false;
  }
  return true;
}
constexpr bool is_ascii_string(std::string_view text) {
  for (unsigned char c : text) {
    if (c > 0x7F) return false;
  }
  return true;
}

// https://infra.spec.whatwg.org/#c0-control-or-space
constexpr bool is_c0_control_or_space(char32_t c) { return c <= 0x20; }

// https://infra.spec.whatwg.org/#ascii-tab-or-newline
constexpr bool is_ascii_tab_or_newline(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\r';
}

// https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
    case 0x00: case U'\t': case U'\n': case U'\r': case U' ': case U'#': case U'/': case U':':
    case U'<': case U'>': case U'?': case U'@': case U'[': case U'\\': case U']': case U'^':
    case U'|':
      return true;
    default:
      return false;
  }
}

// https://url.spec.whatwg.org/#forbidden-domain-code-point
constexpr bool is_forbidden_domain_code_point(char32_t c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == U'%' || c == 0x7F;
}

// Value of an ASCII hex digit.
constexpr unsigned hex_digit_value(char32_t c) {
  if (is_ascii_digit(c)) return c - U'0';
  if (c >= U'A' && c <= U'F') return c - U'A' + 10;
  return c - U'a' + 10;
}

}  // namespace zek::url

#include "platform/url/ipv4.hpp"

#include <array>
#include <charconv>
#include <optional>

#include "platform/url/code_points.hpp"
#include "platform/url/parse_error.hpp"

namespace zek::url {

namespace {

// Every number above 2^32 fails the same checks, so values are held saturated just above it.
constexpr std::uint64_t saturated = (std::uint64_t{1} << 32) + 1;

// The last item of strictly splitting input on U+002E (.),
// https://infra.spec.whatwg.org/#strictly-split
std::string_view last_part(std::string_view input) {
  const std::size_t dot = input.rfind('.');
  return dot == std::string_view::npos ? input : input.substr(dot + 1);
}

// https://url.spec.whatwg.org/#ipv4-number-parser, step 7's radix-R digits
bool is_radix_digit(char c, unsigned radix) {
  if (radix == 16) return is_ascii_hex_digit(c);
  if (radix == 8) return c >= '0' && c <= '7';
  return is_ascii_digit(c);
}

// https://url.spec.whatwg.org/#ipv4-number-parser
// NOTE: the second item of the standard's result only flags a validation error, which is no
// failure, so only the number is returned.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // 1. If input is the empty string, then return failure.
  if (input.empty()) return std::nullopt;

  // 3. Let R be 10.
  unsigned radix = 10;

  // 4. If input contains at least two code points and the first two code points are either
  // "0X" or "0x", then remove the first two code points from input and set R to 16.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  }
  // 5. Otherwise, if input contains at least two code points and the first code point is
  // U+0030 (0), then remove the first code point from input and set R to 8.
  else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }

  // 6. If input is the empty string, then return (0, true).
  if (input.empty()) return 0;

  // 7. If input contains a code point that is not a radix-R digit, then return failure.
  for (char c : input) {
    if (!is_radix_digit(c, radix)) return std::nullopt;
  }

  // 8. Let output be the mathematical integer value that is represented by input in
  // radix-R notation.
  std::uint64_t output = 0;
  for (char c : input) {
    output = output * radix + hex_digit_value(c);
    if (output > saturated) output = saturated;
  }
  return output;
}

}  // namespace

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
  // 1. Let parts be the result of strictly splitting input on U+002E (.).
  // 2. If the last item in parts is the empty string, then: if parts's size is 1, then
  // return false; remove the last item from parts.
  // NOTE: the parts are not split up front; the last one is all that is read.
  if (input.empty()) return false;
  if (input.ends_with('.')) input.remove_suffix(1);

  // 3. Let last be the last item in parts.
  const std::string_view last = last_part(input);

  // 4. If last is non-empty and contains only ASCII digits, then return true.
  bool only_digits = !last.empty();
  for (char c : last) only_digits = only_digits && is_ascii_digit(c);
  if (only_digits) return true;

  // 5. If parsing last as an IPv4 number does not return failure, then return true.
  if (parse_ipv4_number(last)) return true;

  // 6. Return false.
  return false;
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
std::expected<Ipv4Address, std::string_view> parse_ipv4(std::string_view input) {
  const auto failure = std::unexpected(parse_error::invalid_ipv4_address);

  // 1. Let parts be the result of strictly splitting input on U+002E (.).
  // 2. If the last item in parts is the empty string, then: IPv4-empty-part validation
  // error; if parts's size is greater than 1, then remove the last item from parts.
  if (input.ends_with('.')) input.remove_suffix(1);

  // 3. If parts's size is greater than 4, IPv4-too-many-parts validation error, return failure.
  // 4. Let numbers be an empty list.
  // 5. For each part of parts: parse it as an IPv4 number; failure is
  // IPv4-non-numeric-part, return failure.
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t dot = input.find('.', start);
    if (count == numbers.size()) return failure;
    const std::optional<std::uint64_t> number = parse_ipv4_number(input.substr(start, dot - start));
    if (!number) return failure;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }

  // 7. If any but the last item in numbers is greater than 255, then return failure.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return failure;
  }

  // 8. If the last item in numbers is greater than or equal to 256^(5 − numbers's size),
  // then return failure.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - count));
  if (numbers[count - 1] >= limit) return failure;

  // 9. Let ipv4 be the last item in numbers.
  std::uint64_t ipv4 = numbers[count - 1];

  // 10.-12. Remove the last item from numbers; add each remaining number n times
  // 256^(3 − counter).
  for (std::size_t counter = 0; counter + 1 < count; ++counter) {
    ipv4 += numbers[counter] << (8 * (3 - counter));
  }

  // 13. Return ipv4.
  return static_cast<Ipv4Address>(ipv4);
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer
std::string serialize_ipv4(Ipv4Address address) {
  // 1.-3. Prepend each of the four bytes, lowest first, joined by U+002E (.).
  char output[15];
  char* end = output;
  for (int shift = 24; shift >= 0; shift -= 8) {
    end = std::to_chars(end, output + sizeof output, (address >> shift) & 0xFF).ptr;
    if (shift != 0) *end++ = '.';
  }
  // 4. Return output.
  return std::string(output, end);
}

}  // namespace zek::url

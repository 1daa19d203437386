/*
 * Parses a version left to right, consuming text from the front of a string_view: three dot-joined
 * numbers, then an optional '-' list and an optional '+' list. Each step gives back an error text
 * built from a Position, so a message names the part being parsed or the part just finished, and
 * quoted_first_char shows the character where parsing stopped.
 */
#include <optional>
#include <tuple>
#include <utility>

#include "platform/semver/semver.hpp"

namespace zek::semver {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

enum class Position { Major, Minor, Patch, PreRelease, Build };

std::string_view position_name(Position position) {
  switch (position) {
    case Position::Major: return "major version number";
    case Position::Minor: return "minor version number";
    case Position::Patch: return "patch version number";
    case Position::PreRelease: return "pre-release identifier";
    case Position::Build: return "build metadata";
  }
  return {};
}

// The first character of a non-empty text, quoted as in 'x'; control characters escaped, and a
// byte that does not start valid UTF-8 shown as the replacement character.
std::string quoted_first_char(std::string_view text) {
  auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte gives the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
  // 11110xxx four; a continuation byte or any other lead gives 0, which counts as invalid.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
  // Also invalid when the text ends before the sequence does, or when a following byte is not of
  // the form 10xxxxxx.
  bool valid = length != 0 && length <= text.size();
  for (std::size_t i = 1; valid && i < length; ++i)
    valid = (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80;

  std::string out = "'";
  if (!valid) {
    out += "\xEF\xBF\xBD";
  } else if (length > 1) {
    out += text.substr(0, length);
  } else {
    switch (lead) {
      case '\0': out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (lead < 0x20 || lead == 0x7f) {
          out += "\\u{";
          if (lead >= 0x10) out += kHexDigits[lead >> 4];
          out += kHexDigits[lead & 0xf];
          out += '}';
        } else {
          out += static_cast<char>(lead);
        }
    }
  }
  out += '\'';
  return out;
}

std::string unexpected_end(Position position) {
  return "unexpected end of input while parsing " + std::string(position_name(position));
}
std::string unexpected_char_while(Position position, std::string_view rest) {
  return "unexpected character " + quoted_first_char(rest) + " while parsing " + std::string(position_name(position));
}
std::string unexpected_char_after(Position position, std::string_view rest) {
  return "unexpected character " + quoted_first_char(rest) + " after " + std::string(position_name(position));
}
std::string leading_zero(Position position) {
  return "invalid leading zero in " + std::string(position_name(position));
}
std::string empty_segment(Position position) {
  return "empty identifier segment in " + std::string(position_name(position));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// One of major, minor and patch: digits with no leading zero, at most 2^64 - 1. Consumes it
// from the front of `text`.
std::expected<std::uint64_t, std::string> take_number(std::string_view& text, Position position) {
  std::uint64_t value = 0;
  std::size_t length = 0;
  while (length < text.size() && is_digit(text[length])) {
    // Reached on the second digit only when the first was 0, so "0" alone is accepted while "01"
    // or "00" is refused.
    if (length > 0 && value == 0) return std::unexpected(leading_zero(position));
    auto digit = static_cast<std::uint64_t>(text[length] - '0');
    // Checked before multiplying: value * 10 + digit fits only when value is at most (UINT64_MAX -
    // digit) / 10, so 18446744073709551615 parses and 18446744073709551616 fails on its last
    // digit.
    if (value > (UINT64_MAX - digit) / 10)
      return std::unexpected("value of " + std::string(position_name(position)) + " exceeds u64::MAX");
    value = value * 10 + digit;
    ++length;
  }
  // No digit at all: the error is the end of input or the character met, e.g. "1.x.3" gives
  // unexpected character 'x' while parsing minor version number.
  if (length == 0)
    return std::unexpected(text.empty() ? unexpected_end(position) : unexpected_char_while(position, text));
  text.remove_prefix(length);
  return value;
}

std::optional<std::string> take_dot(std::string_view& text, Position position) {
  if (text.starts_with('.')) {
    text.remove_prefix(1);
    return std::nullopt;
  }
  // E.g. "1" alone reaches here with empty text and Major, giving unexpected end of input while
  // parsing major version number.
  return text.empty() ? unexpected_end(position) : unexpected_char_after(position, text);
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty; numeric pre-release identifiers carry
// no leading zero. Consumes them from the front of `text`.
std::expected<std::vector<std::string>, std::string> take_identifiers(std::string_view& text, Position position) {
  std::vector<std::string> identifiers;
  while (true) {
    std::size_t length = 0;
    bool numeric = true;
    while (length < text.size() && is_identifier_char(text[length])) {
      numeric = numeric && is_digit(text[length]);
      ++length;
    }
    // Covers a sign with nothing after it, two dots in a row, a trailing dot and a first character
    // outside the set, e.g. "1.2.3-", "1.2.3-a..b" or "1.2.3-!".
    if (length == 0) return std::unexpected(empty_segment(position));
    // Only pre-release numbers are checked; build metadata such as "+001" is kept as written.
    if (position == Position::PreRelease && numeric && length > 1 && text[0] == '0')
      return std::unexpected(leading_zero(position));
    identifiers.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
    if (!text.starts_with('.')) return identifiers;
    text.remove_prefix(1);
  }
}

}  // namespace

std::expected<Version, std::string> parse(std::string_view text) {
  if (text.empty()) return std::unexpected("empty string, expected a semver version");

  Version version;
  const std::pair<Position, std::uint64_t*> numbers[] = {
      {Position::Major, &version.major}, {Position::Minor, &version.minor}, {Position::Patch, &version.patch}};
  // Each number but the first follows a dot; a missing dot is the previous number's fault.
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    if (i > 0)
      if (auto error = take_dot(text, numbers[i - 1].first)) return std::unexpected(*error);
    auto value = take_number(text, numbers[i].first);
    if (!value) return std::unexpected(value.error());
    *numbers[i].second = *value;
  }

  Position position = Position::Patch;
  const std::tuple<char, Position, std::vector<std::string>*> suffixes[] = {
      {'-', Position::PreRelease, &version.pre_release}, {'+', Position::Build, &version.build_metadata}};
  for (const auto& [lead, suffix_position, identifiers] : suffixes) {
    if (!text.starts_with(lead)) continue;
    text.remove_prefix(1);
    position = suffix_position;
    auto taken = take_identifiers(text, position);
    if (!taken) return std::unexpected(taken.error());
    *identifiers = std::move(*taken);
  }
  // Any rest is reported after the last part parsed, which stays Patch when no suffix was taken;
  // e.g. "1.2.3 " gives unexpected character ' ' after patch version number.
  if (!text.empty()) return std::unexpected(unexpected_char_after(position, text));
  return version;
}

}  // namespace zek::semver

// The closed sets of failure texts that the readers' headers document, for targets whose reader
// fails with one of them, directly or inside a longer text.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace zek::fuzz {

inline bool is_one_of(std::string_view text, std::initializer_list<std::string_view> choices) {
  return std::ranges::find(choices, text) != choices.end();
}

// Takes the prefix and the suffix off the text when it has both; otherwise leaves it and says no.
inline bool strip(std::string_view& text, std::string_view prefix, std::string_view suffix = {}) {
  if (text.size() < prefix.size() + suffix.size() || !text.starts_with(prefix) || !text.ends_with(suffix))
    return false;
  text.remove_prefix(prefix.size());
  text.remove_suffix(suffix.size());
  return true;
}

inline bool is_url_error(std::string_view text) {
  return is_one_of(text, {"empty host", "invalid port number", "invalid IPv4 address", "invalid IPv6 address",
                          "invalid domain character", "invalid international domain name",
                          "relative URL without a base", "relative URL with a cannot-be-a-base base"});
}

inline bool is_semver_position(std::string_view text) {
  return is_one_of(text, {"major version number", "minor version number", "patch version number",
                          "pre-release identifier", "build metadata"});
}

// The character that a message quotes: 'x', with the escapes \0 \t \n \r \' \\ and \u{..}.
inline bool is_quoted_character(std::string_view text) { return text.size() >= 3 && strip(text, "'", "'"); }

inline bool is_semver_error(std::string_view text) {
  if (text == "empty string, expected a semver version") return true;
  for (std::string_view prefix : {"unexpected end of input while parsing ", "invalid leading zero in ",
                                  "empty identifier segment in "}) {
    if (std::string_view rest = text; strip(rest, prefix)) return is_semver_position(rest);
  }
  if (std::string_view rest = text; strip(rest, "value of ", " exceeds u64::MAX")) return is_semver_position(rest);
  if (std::string_view rest = text; strip(rest, "unexpected character ")) {
    for (std::string_view joint : {" while parsing ", " after "}) {
      const auto at = rest.rfind(joint);
      if (at != std::string_view::npos && is_quoted_character(rest.substr(0, at)) &&
          is_semver_position(rest.substr(at + joint.size())))
        return true;
    }
  }
  return false;
}

inline bool is_rfc3339_error(std::string_view text) {
  if (is_one_of(text, {"a character literal was not valid",
                       "unexpected trailing characters; the end of input was expected"}))
    return true;
  if (std::string_view part = text; strip(part, "the '", "' component could not be parsed"))
    return is_one_of(part, {"year", "month", "day", "hour", "minute", "second", "subsecond", "offset hour",
                            "offset minute"});
  if (std::string_view part = text; strip(part, "the '", "' component is out of range"))
    return is_one_of(part, {"day", "second"});
  return false;
}

}  // namespace zek::fuzz

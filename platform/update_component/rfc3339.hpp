#pragma once
// Date-times in the form of RFC 3339, section 5.6: "1985-04-12T23:20:50.52Z",
// "1996-12-19T16:39:57-08:00". The "T" may also be "t" or a blank (section 5.6, NOTE), the "Z"
// also "z"; a leap second (60) is taken where it can occur, at 23:59:60 UTC.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zek::update_component {

struct DateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;  // 60 for a leap second
  std::uint32_t nanosecond = 0;
  int offset_minutes = 0;  // east of UTC; "Z" and "-00:00" give 0
};

// The error names the part that failed: "the 'year' component could not be parsed", "the 'day'
// component is out of range", "a character literal was not valid", "unexpected trailing
// characters; the end of input was expected".
std::expected<DateTime, std::string> parse_rfc3339(std::string_view text);

}  // namespace zek::update_component

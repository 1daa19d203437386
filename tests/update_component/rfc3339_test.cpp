// RFC 3339 date-times: the forms the grammar allows and the message for each part that fails.
#include <gtest/gtest.h>

#include "platform/update_component/rfc3339.hpp"

namespace zek::update_component {
namespace {

// Fractions are scaled to nanoseconds: .52 becomes 520,000,000, and of twelve digits only the
// first nine are kept, 123,456,789. Offsets become signed minutes: -08:00 is -480, +05:30 is 330,
// -00:00 is 0, and the largest, +23:59, is 23 × 60 + 59 = 1,439. T or a space may separate date
// and time, in either letter case, and a second of 60 is read at 23:59:60 UTC, including
// 15:59:60-08:00, which is that same instant.
TEST(Rfc3339, ReadsFullDateTimes) {
  struct Case {
    const char* text;
    DateTime expected;
  } cases[] = {
      {"1985-04-12T23:20:50.52Z", {1985, 4, 12, 23, 20, 50, 520'000'000, 0}},
      {"1996-12-19T16:39:57-08:00", {1996, 12, 19, 16, 39, 57, 0, -480}},
      {"1937-01-01T12:00:27.87+00:20", {1937, 1, 1, 12, 0, 27, 870'000'000, 20}},
      {"2024-02-29t00:00:00z", {2024, 2, 29, 0, 0, 0, 0, 0}},
      {"2024-02-29 08:30:00+05:30", {2024, 2, 29, 8, 30, 0, 0, 330}},
      {"2025-01-01T00:00:00-00:00", {2025, 1, 1, 0, 0, 0, 0, 0}},
      {"2025-01-01T00:00:00.123456789123Z", {2025, 1, 1, 0, 0, 0, 123'456'789, 0}},
      {"1990-12-31T23:59:60Z", {1990, 12, 31, 23, 59, 60, 0, 0}},
      {"1990-12-31T15:59:60-08:00", {1990, 12, 31, 15, 59, 60, 0, -480}},
      {"2000-02-29T23:59:59+23:59", {2000, 2, 29, 23, 59, 59, 0, 23 * 60 + 59}},
  };
  for (const auto& c : cases) {
    auto time = parse_rfc3339(c.text);
    ASSERT_TRUE(time) << c.text << ": " << time.error();
    const DateTime& e = c.expected;
    // The six date and time fields are compared as one tuple; nanosecond and offset get their own
    // checks so a failure names them.
    EXPECT_EQ(std::tie(time->year, time->month, time->day, time->hour, time->minute, time->second),
              std::tie(e.year, e.month, e.day, e.hour, e.minute, e.second))
        << c.text;
    EXPECT_EQ(time->nanosecond, e.nanosecond) << c.text;
    EXPECT_EQ(time->offset_minutes, e.offset_minutes) << c.text;
  }
}

// A value outside its field's fixed range, such as month 00 or 13, day 32, hour 24 or second 61,
// could not be parsed, while a value in range that the date does not allow is out of range: 31
// April, 29 February of 2023 or of 1900, and a second of 60 anywhere but 23:59 UTC, which rules
// out 23:59:60+01:00, that is 22:59:60 UTC. A wrong or missing separator, including the colon
// absent from +0800, is a character literal error, and a missing offset is reported at the offset
// hour.
TEST(Rfc3339, NamesThePartThatFails) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "the 'year' component could not be parsed"},
      {"yesterday", "the 'year' component could not be parsed"},
      {"85-04-12T23:20:50Z", "the 'year' component could not be parsed"},
      {"1985/04/12T23:20:50Z", "a character literal was not valid"},
      {"1985-4-12T23:20:50Z", "the 'month' component could not be parsed"},
      {"1985-13-12T23:20:50Z", "the 'month' component could not be parsed"},
      {"1985-00-12T23:20:50Z", "the 'month' component could not be parsed"},
      {"1985-04-00T23:20:50Z", "the 'day' component could not be parsed"},
      {"1985-04-32T23:20:50Z", "the 'day' component could not be parsed"},
      {"1985-04-31T23:20:50Z", "the 'day' component is out of range"},
      {"2023-02-29T00:00:00Z", "the 'day' component is out of range"},
      {"1900-02-29T00:00:00Z", "the 'day' component is out of range"},
      {"1985-04-12", "a character literal was not valid"},
      {"1985-04-12_23:20:50Z", "a character literal was not valid"},
      {"1985-04-12T24:00:00Z", "the 'hour' component could not be parsed"},
      {"1985-04-12T23:60:00Z", "the 'minute' component could not be parsed"},
      {"1985-04-12T23:20Z", "a character literal was not valid"},
      {"1985-04-12T23:20:61Z", "the 'second' component could not be parsed"},
      {"1985-04-12T12:00:60Z", "the 'second' component is out of range"},
      {"1990-12-31T23:59:60+01:00", "the 'second' component is out of range"},
      {"1985-04-12T23:20:50.Z", "the 'subsecond' component could not be parsed"},
      {"1985-04-12T23:20:50", "the 'offset hour' component could not be parsed"},
      {"1985-04-12T23:20:50 Z", "the 'offset hour' component could not be parsed"},
      {"1985-04-12T23:20:50+0800", "a character literal was not valid"},
      {"1985-04-12T23:20:50+24:00", "the 'offset hour' component could not be parsed"},
      {"1985-04-12T23:20:50+08:60", "the 'offset minute' component could not be parsed"},
      {"1985-04-12T23:20:50Z ", "unexpected trailing characters; the end of input was expected"},
      {"1985-04-12T23:20:50ZZ", "unexpected trailing characters; the end of input was expected"},
  };
  // ASSERT_FALSE stops the test before error() is asked of a time that parsed.
  for (const auto& c : cases) {
    auto time = parse_rfc3339(c.text);
    ASSERT_FALSE(time) << c.text;
    EXPECT_EQ(time.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace zek::update_component

// Checks of a date-time that the RFC 3339 reader accepted: its fields lie in their ranges, and
// its text in one fixed form of the grammar reads back as the same fields.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/update_component/rfc3339.hpp"

namespace zek::fuzz {

inline auto fields(const update_component::DateTime& time) {
  return std::tie(time.year, time.month, time.day, time.hour, time.minute, time.second, time.nanosecond,
                  time.offset_minutes);
}

inline bool in_range(const update_component::DateTime& time) {
  constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap_year = (time.year % 4 == 0 && time.year % 100 != 0) || time.year % 400 == 0;
  if (time.year < 0 || time.year > 9999 || time.month < 1 || time.month > 12 || time.day < 1) return false;
  if (time.day > kDays[time.month - 1] || (time.month == 2 && time.day == 29 && !leap_year)) return false;
  if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0) return false;
  if (time.nanosecond > 999'999'999 || std::abs(time.offset_minutes) > 23 * 60 + 59) return false;
  if (time.second < 60) return true;
  // A leap second only as the last second of a UTC day.
  const int utc_minute = ((time.hour * 60 + time.minute - time.offset_minutes) % 1440 + 1440) % 1440;
  return time.second == 60 && utc_minute == 1439;
}

// "YYYY-MM-DDTHH:MM:SS.NNNNNNNNN+HH:MM", the offset "-" when negative.
inline std::string rfc3339_text(const update_component::DateTime& time) {
  char text[64];
  const int offset = std::abs(time.offset_minutes);
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09u%c%02d:%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second, static_cast<unsigned>(time.nanosecond),
                time.offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

}  // namespace zek::fuzz

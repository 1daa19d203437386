#include "platform/update_component/rfc3339.hpp"

#include <optional>

namespace zek::update_component {
namespace {

std::string unparsable(std::string_view component) {
  return "the '" + std::string(component) + "' component could not be parsed";
}

std::string out_of_range(std::string_view component) {
  return "the '" + std::string(component) + "' component is out of range";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Reads the grammar of section 5.6 from left to right. The first part that does not fit sets the
// error, and every step after it does nothing.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Exactly `width` digits whose value lies in [min, max].
  int number(std::string_view component, int width, int min, int max) {
    if (failed()) return 0;
    int value = 0;
    for (int i = 0; i < width; ++i) {
      if (at_ + i >= text_.size() || !is_digit(text_[at_ + i])) return fail(unparsable(component));
      value = value * 10 + (text_[at_ + i] - '0');
    }
    if (value < min || value > max) return fail(unparsable(component));
    at_ += width;
    return value;
  }

  void expect(std::string_view choices) {
    if (!failed() && !take(choices)) fail("a character literal was not valid");
  }

  // One of the characters, if it comes next; the character taken, or none.
  std::optional<char> take(std::string_view choices) {
    if (failed() || at_ == text_.size() || choices.find(text_[at_]) == std::string_view::npos) return std::nullopt;
    return text_[at_++];
  }

  // time-secfrac after its ".": 1*DIGIT, kept to the nanosecond.
  std::uint32_t fraction() {
    std::uint32_t nanosecond = 0;
    int digits = 0;
    for (; at_ < text_.size() && is_digit(text_[at_]); ++at_, ++digits)
      if (digits < 9) nanosecond = nanosecond * 10 + static_cast<std::uint32_t>(text_[at_] - '0');
    if (digits == 0) return fail(unparsable("subsecond"));
    for (; digits < 9; ++digits) nanosecond *= 10;
    return nanosecond;
  }

  void expect_end() {
    if (!failed() && at_ != text_.size()) fail("unexpected trailing characters; the end of input was expected");
  }

  int fail(std::string message) {
    if (!error_) error_ = std::move(message);
    return 0;
  }
  bool failed() const { return error_.has_value(); }
  const std::string& error() const { return *error_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::optional<std::string> error_;
};

}  // namespace

std::expected<DateTime, std::string> parse_rfc3339(std::string_view text) {
  Reader reader(text);
  DateTime time;

  // full-date
  time.year = reader.number("year", 4, 0, 9999);
  reader.expect("-");
  time.month = reader.number("month", 2, 1, 12);
  reader.expect("-");
  time.day = reader.number("day", 2, 1, 31);
  if (!reader.failed() && time.day > days_in_month(time.year, time.month)) reader.fail(out_of_range("day"));
  reader.expect("Tt ");

  // partial-time
  time.hour = reader.number("hour", 2, 0, 23);
  reader.expect(":");
  time.minute = reader.number("minute", 2, 0, 59);
  reader.expect(":");
  time.second = reader.number("second", 2, 0, 60);
  if (reader.take(".")) time.nanosecond = reader.fraction();

  // time-offset
  if (!reader.failed() && !reader.take("Zz")) {
    const std::optional<char> sign = reader.take("+-");
    if (!sign) reader.fail(unparsable("offset hour"));
    const int hours = reader.number("offset hour", 2, 0, 23);
    reader.expect(":");
    const int minutes = reader.number("offset minute", 2, 0, 59);
    time.offset_minutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
  }
  reader.expect_end();

  if (!reader.failed() && time.second == 60) {
    // A leap second is the last second of a UTC day, whatever offset it is written with.
    constexpr int kMinutesPerDay = 24 * 60;
    const int utc_minute =
        ((time.hour * 60 + time.minute - time.offset_minutes) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    if (utc_minute != kMinutesPerDay - 1) reader.fail(out_of_range("second"));
  }
  if (reader.failed()) return std::unexpected(reader.error());
  return time;
}

}  // namespace zek::update_component

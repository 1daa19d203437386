#include "platform/semver/semver.hpp"

#include <algorithm>

namespace zek::semver {
namespace {

bool is_numeric(std::string_view identifier) {
  return std::all_of(identifier.begin(), identifier.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digit strings of any length, compared as numbers: the longer one (without leading zeros) is
// the greater, equal lengths compare digit by digit.
std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (auto by_length = a.size() <=> b.size(); by_length != 0) return by_length;
  return a <=> b;
}

// Numeric identifiers rank below alphanumeric ones; numeric ones compare as numbers, then (for
// build metadata, which may carry leading zeros) by their text.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  bool a_numeric = is_numeric(a);
  bool b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) {
    if (auto by_value = compare_numbers(a, b); by_value != 0) return by_value;
  } else if (a_numeric != b_numeric) {
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a <=> b;
}

std::strong_ordering compare_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  return a.size() <=> b.size();
}

}  // namespace

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;

  // A release ranks above every pre-release of the same numbers.
  if (a.pre_release.empty() != b.pre_release.empty())
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto order = compare_lists(a.pre_release, b.pre_release); order != 0) return order;

  // No build metadata ranks lowest; the empty list is shorter than any other, so the list
  // comparison already says so.
  return compare_lists(a.build_metadata, b.build_metadata);
}

}  // namespace zek::semver

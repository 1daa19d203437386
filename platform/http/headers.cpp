/*
 * Matches header names without regard to ASCII case, and checks whether a header list holds a
 * given name.
 */
#include "platform/http/http.hpp"

#include <algorithm>

namespace zek::http {
namespace {

// Works the same whatever the locale; bytes outside A to Z, non-ASCII ones included, pass
// unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool same_header_name(std::string_view a, std::string_view b) {
  // Names of different lengths never compare equal, so "Accept" does not match "Accept-Encoding".
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool has_header(const Headers& headers, std::string_view name) {
  return std::ranges::any_of(headers, [name](const auto& header) { return same_header_name(header.first, name); });
}

}  // namespace zek::http

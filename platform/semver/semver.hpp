#pragma once
// Semantic versions (https://semver.org, 2.0.0): strict parsing, canonical text and the
// precedence used to decide whether a release is newer.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zek::semver {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;     // identifiers after "-"
  std::vector<std::string> build_metadata;  // identifiers after "+"

  // Canonical text: "1.2.3-beta.1+build.5".
  std::string to_string() const;
};

// Strict: major.minor.patch with no leading zeros, optional pre-release and build metadata.
// The error is the parser's message, e.g. "unexpected end of input while parsing minor version
// number".
std::expected<Version, std::string> parse(std::string_view text);

// Total order: the numbers, then pre-release (a version without one is greater), then build
// metadata (a version without one is lowest), identifier by identifier.
std::strong_ordering compare(const Version& a, const Version& b);
inline bool operator==(const Version& a, const Version& b) { return compare(a, b) == 0; }
inline std::strong_ordering operator<=>(const Version& a, const Version& b) { return compare(a, b); }

}  // namespace zek::semver

/*
 * Tests the semantic version parser and the ordering of `Version`. Parsing splits a text into
 * three numbers plus pre-release and build identifiers split at dots, and `to_string` must give
 * back the exact text. Bad texts must fail with exact messages that name where parsing stopped.
 * Ordering follows version precedence, and build metadata also orders versions that precedence
 * alone would call equal.
 */
#include "platform/semver/semver.hpp"

#include <gtest/gtest.h>

namespace zek::semver {
namespace {

// A failed parse fails the test and returns a default `Version`, so the calling test keeps running
// and reports every case.
Version parsed(std::string_view text) {
  auto version = parse(text);
  EXPECT_TRUE(version.has_value()) << text << ": " << version.error();
  return version.value_or(Version{});
}

TEST(SemverParse, ReadsEveryPartAndWritesItBack) {
  struct Case {
    std::string_view text;
    std::uint64_t major, minor, patch;
    std::vector<std::string> pre_release, build_metadata;
  };
  // Build metadata keeps leading zeros such as "05" and "001" as text, and hyphens may appear
  // inside or alone in pre-release identifiers. The largest major number, UINT64_MAX, parses and
  // writes back unchanged.
  const Case cases[] = {
      {"0.2.0", 0, 2, 0, {}, {}},
      {"1.2.3-beta.1+build.05", 1, 2, 3, {"beta", "1"}, {"build", "05"}},
      {"1.0.0-0.3.7", 1, 0, 0, {"0", "3", "7"}, {}},
      {"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, {}},
      {"1.0.0+001", 1, 0, 0, {}, {"001"}},
      {"18446744073709551615.0.0", UINT64_MAX, 0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    auto version = parsed(c.text);
    EXPECT_EQ(version.major, c.major) << c.text;
    EXPECT_EQ(version.minor, c.minor) << c.text;
    EXPECT_EQ(version.patch, c.patch) << c.text;
    EXPECT_EQ(version.pre_release, c.pre_release) << c.text;
    EXPECT_EQ(version.build_metadata, c.build_metadata) << c.text;
    EXPECT_EQ(version.to_string(), c.text);
  }
}

TEST(SemverParse, RefusesWithTheParsersMessage) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"", "empty string, expected a semver version"},
      {"0.2", "unexpected end of input while parsing minor version number"},
      {"1", "unexpected end of input while parsing major version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      {"x.2.3", "unexpected character 'x' while parsing major version number"},
      {"v1.2.3", "unexpected character 'v' while parsing major version number"},
      {"1.y.3", "unexpected character 'y' while parsing minor version number"},
      {"1,2.3", "unexpected character ',' after major version number"},
      {"1.2.3 ", "unexpected character ' ' after patch version number"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
      {"1.2.3-a$", "unexpected character '$' after pre-release identifier"},
      {"1.2.3+b+c", "unexpected character '+' after build metadata"},
      {"1.2.3\n", "unexpected character '\\n' after patch version number"},
      {"1.2.3'", "unexpected character '\\'' after patch version number"},
      {"1.2.3\x01", "unexpected character '\\u{1}' after patch version number"},
      {"1.2.3\xC3\xA9", "unexpected character '\xC3\xA9' after patch version number"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.00.3", "invalid leading zero in minor version number"},
      {"1.2.03", "invalid leading zero in patch version number"},
      {"1.2.3-01", "invalid leading zero in pre-release identifier"},
      {"1.2.3-", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a.", "empty identifier segment in pre-release identifier"},
      {"1.2.3-+b", "empty identifier segment in pre-release identifier"},
      {"1.2.3+", "empty identifier segment in build metadata"},
      {"1.2.3+.a", "empty identifier segment in build metadata"},
      {"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
  };
  // The message must match exactly, not just the failure.
  for (const auto& c : cases) {
    auto version = parse(c.text);
    ASSERT_FALSE(version.has_value()) << c.text;
    EXPECT_EQ(version.error(), c.message) << c.text;
  }
}

// The list pins these rules. Numeric identifiers compare as numbers (beta.2 < beta.11) and rank
// below alphanumeric ones (alpha.1 < alpha.beta). A pre-release ranks below its release. Among
// equal releases, no metadata ranks lowest, "+001" sits below "+1", "+1" below "+1.a", "+2" below
// "+10", and numbers below "+a".
TEST(SemverCompare, FollowsPrecedenceThenBuildMetadata) {
  // Each version is greater than the one before it.
  const std::string_view ascending[] = {
      "0.1.9",
      "0.2.0-alpha",
      "0.2.0-alpha.1",
      "0.2.0-alpha.beta",
      "0.2.0-beta",
      "0.2.0-beta.2",
      "0.2.0-beta.11",
      "0.2.0-rc.1",
      "0.2.0",
      "0.2.0+001",
      "0.2.0+1",
      "0.2.0+1.a",
      "0.2.0+2",
      "0.2.0+10",
      "0.2.0+a",
      "0.2.1",
      "0.10.0",
      "1.0.0-0",
      "1.0.0",
      "18446744073709551615.0.0",
  };
  // Each neighbouring pair is checked with <, > and !=, so both directions of the ordering must
  // agree.
  for (std::size_t i = 1; i < std::size(ascending); ++i) {
    auto lower = parsed(ascending[i - 1]);
    auto higher = parsed(ascending[i]);
    EXPECT_LT(lower, higher) << ascending[i - 1] << " < " << ascending[i];
    EXPECT_GT(higher, lower) << ascending[i] << " > " << ascending[i - 1];
    EXPECT_NE(lower, higher);
  }
}

TEST(SemverCompare, NumericIdentifiersOfAnyLengthCompareAsNumbers) {
  // Twenty nines against a one followed by twenty zeros: identifiers too long for 64 bits still
  // compare by value, and "+0099" ranks below "+100" as 99 < 100.
  EXPECT_LT(parsed("1.0.0-99999999999999999999"), parsed("1.0.0-100000000000000000000"));
  EXPECT_LT(parsed("1.0.0-99999999999999999999"), parsed("1.0.0-a"));
  EXPECT_LT(parsed("1.0.0+0099"), parsed("1.0.0+100"));
}

TEST(SemverCompare, EqualVersionsCompareEqual) {
  // The aggregate order is major, minor, patch, pre-release, build metadata; equal parts in every
  // field compare equal.
  EXPECT_EQ(parsed("0.2.0"), (Version{0, 2, 0, {}, {}}));
  EXPECT_EQ(parsed("1.2.3-rc.1+b.7"), parsed("1.2.3-rc.1+b.7"));
}

}  // namespace
}  // namespace zek::semver

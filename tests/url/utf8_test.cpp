// UTF-8 checks of bytes from outside (files, the environment, path names), and their lossy text.
#include <gtest/gtest.h>

#include "platform/url/utf8.hpp"

namespace zek::url {
namespace {

// Each case gives raw bytes, whether is_well_formed_utf8 accepts them, and the expected utf8_lossy
// text, where each maximal ill-formed part becomes one U+FFFD.
struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
  std::string lossy;
};

// kFffd is the UTF-8 encoding of U+FFFD.
const std::string kFffd = "\xEF\xBF\xBD";

// Overlongs, encoded surrogates and leads above U+10FFFF get one replacement per byte, because
// their second byte is already out of range. For example, E0 80 AF gives three, since E0 forbids
// 80 next. A truncated but valid prefix such as E6 99 gives only one.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", true, ""},
    {"ascii", "/root/.zek", true, "/root/.zek"},
    {"all_lengths", "a\xC3\xA9\xE6\x99\xB4\xF0\x9F\x98\x80", true, "a\xC3\xA9\xE6\x99\xB4\xF0\x9F\x98\x80"},
    {"highest_scalar", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
    {"stray_continuation", "a\x80z", false, "a" + kFffd + "z"},
    {"invalid_lead", "\xFF\xFE", false, kFffd + kFffd},
    {"overlong_two_bytes", "\xC0\xAF", false, kFffd + kFffd},
    {"overlong_three_bytes", "\xE0\x80\xAF", false, kFffd + kFffd + kFffd},
    {"encoded_surrogate", "\xED\xA0\x80", false, kFffd + kFffd + kFffd},
    {"above_u10ffff", "\xF4\x90\x80\x80", false, kFffd + kFffd + kFffd + kFffd},
    {"truncated_is_one_replacement", "/a\xE6\x99/b", false, "/a" + kFffd + "/b"},
    {"truncated_at_the_end", "\xF0\x9F\x98", false, kFffd},
};

class Utf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, ChecksAndReplacesMaximalIllFormedParts) {
  EXPECT_EQ(is_well_formed_utf8(GetParam().bytes), GetParam().valid);
  EXPECT_EQ(utf8_lossy(GetParam().bytes), GetParam().lossy);
}

// The case name becomes the test's suffix, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Bytes, Utf8, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zek::url

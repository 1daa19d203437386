// The base64 decoder and its error texts.
#include "platform/update_component/base64.hpp"

#include <gtest/gtest.h>

namespace zek::update_component {
namespace {

std::string decoded(std::string_view text) {
  auto bytes = decode_base64(text);
  if (!bytes) return "error: " + bytes.error();
  return std::string(bytes->begin(), bytes->end());
}

TEST(Base64, DecodesCanonicalTextAndNamesWhatIsWrongOtherwise) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"+/+/", "\xfb\xff\xbf"},
      {"5pm05bed", "晴川"},
      // A byte outside the alphabet, at its offset; URL-safe symbols are not standard.
      {"YW!j", "error: Invalid symbol 33, offset 2."},
      {"YWJj-_==", "error: Invalid symbol 45, offset 4."},
      {"YWJj\n", "error: Invalid symbol 10, offset 4."},
      {" YWJj", "error: Invalid symbol 32, offset 0."},
      {"YQ=\xff", "error: Invalid symbol 255, offset 3."},
      // A misplaced "=": first or second in its group, or followed by a symbol.
      {"=YWJ", "error: Invalid symbol 61, offset 0."},
      {"YWJj====", "error: Invalid symbol 61, offset 4."},
      {"YWJjY===", "error: Invalid symbol 61, offset 5."},
      {"YQ=a", "error: Invalid symbol 61, offset 2."},
      {"YQ==YWJj", "error: Invalid symbol 61, offset 2."},
      // A last group of one symbol.
      {"YWJjY", "error: Invalid input length: 5"},
      {"Y", "error: Invalid input length: 1"},
      // Bits beyond the last byte.
      {"YR==", "error: Invalid last symbol 82, offset 1."},
      {"YWJ=", "error: Invalid last symbol 74, offset 2."},
      {"YR", "error: Invalid last symbol 82, offset 1."},
      // Missing or surplus padding.
      {"YQ", "error: Invalid padding"},
      {"YWI", "error: Invalid padding"},
      {"YQ=", "error: Invalid padding"},
      {"YWI==", "error: Invalid padding"},
      {"YQ===", "error: Invalid padding"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(decoded(text), expected) << text;
}

}  // namespace
}  // namespace zek::update_component

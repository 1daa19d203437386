/*
 * Checks the strict JSON reader and the text helpers: what parse_strict refuses, how
 * parse_document records repeated top-level keys, how the optional depth bound is applied without
 * deep recursion, and the text that describe, quote and shortest produce.
 */
#include "platform/json/json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace zek::json {
namespace {

TEST(JsonParse, RefusesWhatRfc8259Refuses) {
  // Refused, in order: empty or blank input, a byte order mark, trailing text or commas, comments,
  // single quotes, a lone surrogate escape, a raw tab inside a string, an unknown escape, a
  // cut-off literal, a missing colon, and a byte that is not UTF-8.
  const char* refused[] = {
      "",           "   ",           "\xEF\xBB\xBF{}",  "{} x",        "{},",
      "{\"a\":1,}", "[1,]",          "// c\n{}",        "{'a':1}",     "\"\\ud800\"",
      "\"a\tb\"",   "\"\\x\"",       "nul",             "{\"a\" 1}",   "\"\xff\"",
  };
  for (const char* text : refused) EXPECT_FALSE(parse_strict(text).has_value()) << text;
  using namespace std::string_view_literals;
  // The sv literals keep the embedded NUL in the text; read as a plain char pointer, the text
  // would end at the NUL and "{}" would be accepted.
  EXPECT_FALSE(parse_strict("{}\0 garbage"sv).has_value());
  EXPECT_FALSE(parse_strict("\"a\0b\""sv).has_value());
}

TEST(JsonParse, AcceptsBlankAroundOneValue) {
  // The surrogate-pair escape becomes one four-byte UTF-8 character, and dump writes "a" before
  // "b" even though the input had them the other way round.
  auto value = parse_strict(" \t\r\n{\"b\":[1,{\"c\":null}],\"a\":\"\\ud83d\\ude00\"}\n\n  ");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->dump(), "{\"a\":\"\xF0\x9F\x98\x80\",\"b\":[1,{\"c\":null}]}");
}

TEST(JsonParse, RecordsTopLevelKeysAsWrittenAndKeepsTheLaterValue) {
  // The repeated key is listed twice, in the order written, while the "mode" nested under x is not
  // listed; the value keeps the later "b".
  auto document = parse_document(R"({"mode":"a","x":{"mode":1},"mode":"b"})");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->top_level_keys, (std::vector<std::string>{"mode", "x", "mode"}));
  EXPECT_EQ(document->value["mode"], "b");

  auto array = parse_document(R"([{"a":1}])");
  ASSERT_TRUE(array.has_value());
  EXPECT_TRUE(array->top_level_keys.empty());
}

TEST(JsonParse, RefusesNestingBeyondTheGivenDepthWhileReading) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Each opening bracket counts as one level: nested(3) is "[[[]]]", so 256 levels pass a bound of
  // 256 and 257 fail.
  EXPECT_TRUE(parse_strict(nested(256), 256).has_value());
  EXPECT_EQ(parse_strict(nested(257), 256).error(), "JSON nested deeper than 256 levels");
  // The object, the object under "a", the array and the inner {} make four levels, which exceeds
  // 3; putting 1 in place of {} keeps it at three.
  EXPECT_EQ(parse_strict("{\"a\":{\"b\":[{}]}}", 3).error(), "JSON nested deeper than 3 levels");
  EXPECT_TRUE(parse_strict("{\"a\":{\"b\":[1]}}", 3).has_value());
  // Far deeper than any stack would survive if the reader or the refusal recursed.
  EXPECT_FALSE(parse_strict(nested(1'000'000), 256).has_value());
  EXPECT_TRUE(parse_strict(nested(300)).has_value()) << "no bound unless one is given";
}

// Values that are numerically whole stay floating point when written as 1.0 or 1e20, and they are
// shown with ".0" and no exponent; an unsigned value up to 2^64-1 is still an integer.
TEST(JsonText, DescribesValuesAsTypeErrorsName) {
  struct Case {
    const char* json;
    const char* description;
  } cases[] = {
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.5", "floating point `1.5`"},
      {"1.0", "floating point `1.0`"},
      {"1e20", "floating point `100000000000000000000.0`"},
      {"\"true\"", "string \"true\""},
      {"\"a\\\"b\\n\"", "string \"a\\\"b\\n\""},
      {"true", "boolean `true`"},
      {"null", "null"},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(Value::parse(c.json)), c.description) << c.json;
}

TEST(JsonText, QuotesByTheStringRules) {
  EXPECT_EQ(quote("a\"b\\c\td"), R"("a\"b\\c\td")");
  EXPECT_EQ(quote("\b\f\n\r\x01\x1f"), R"("\b\f\n\r\u0001\u001f")");
  EXPECT_EQ(quote("/晴川\x7f"), "\"/晴川\x7f\"");
  EXPECT_EQ(quote(""), "\"\"");
}

TEST(JsonText, ShortestDecimalWithoutExponent) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1280.0, "1280"},
      {1080.0 / 1.25 * 0.92, "794.88"},
      {768 * 0.92, "706.5600000000001"},
      {2560 / 1.5, "1706.6666666666667"},
      {0.0, "0"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
  };
  // shortest uses the fewest digits that read back as the same double: 768 * 0.92 is not exactly
  // 706.56, hence the trailing 1.
  for (const auto& c : cases) EXPECT_EQ(shortest(c.value), c.text);
  // The largest double is written out in full as its 309 integer digits, with no exponent.
  EXPECT_EQ(shortest(std::numeric_limits<double>::max()).size(), 309u);
}

}  // namespace
}  // namespace zek::json

// The loader's strict reading of desktop-mode.json: all or nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "src/shell/mode_config.hpp"

namespace zek::shell {

// Declared in zek::shell beside ModeConfig, so gtest finds it by argument-dependent lookup and
// prints both sides of an unequal optional.
void PrintTo(const ModeConfig& config, std::ostream* out) {
  *out << "{mode: \"" << config.mode << "\", serverUrl: \"" << config.server_url << "\"}";
}

namespace {

// One parse case: a name that labels the test, the raw file bytes, and the configuration expected
// from them.
struct ParseCase {
  const char* name;
  std::string bytes;
  std::optional<ModeConfig> expected;  // nothing: the default configuration
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

// The configuration that every accepted case with mode local and server URL x must produce.
const ModeConfig kLocalX{"local", "x"};

// A configuration with a further key whose value nests arrays and objects to the given depth,
// so that the whole text nests one level deeper.
std::string with_nested_value(std::size_t depth) {
  // Even levels open an array and odd levels an object with key k, so depth 3 gives [{"k":[0]}] as
  // the value of deep.
  std::string open, close;
  for (std::size_t level = 0; level < depth; ++level) {
    open += level % 2 ? "{\"k\":" : "[";
    close += level % 2 ? '}' : ']';
  }
  std::ranges::reverse(close);  // in linear time: the cases are built before every run and listing
  return R"({"mode":"local","serverUrl":"x","deep":)" + open + "0" + close + "}";
}

// Two shapes are accepted: an object with exactly one string mode and one string serverUrl, where
// other keys are skipped but still checked in full, or an array of exactly two strings.
// Duplicates, a byte order mark, trailing bytes, comments, bad escapes, lone surrogates and
// ill-formed UTF-8 all give nullopt.
const ParseCase kParseCases[] = {
    {"object", R"({"mode":"local","serverUrl":"x"})", kLocalX},
    {"keys_in_either_order", R"({"serverUrl":"x","mode":"local"})", kLocalX},
    {"pretty_with_surrounding_white_space", " \t\r\n{\n  \"mode\": \"local\",\n  \"serverUrl\": \"x\"\n}\n \r\n\t", kLocalX},
    {"empty_strings_are_values", R"({"mode":"","serverUrl":""})", ModeConfig{"", ""}},
    {"any_mode_text_is_kept", R"({"mode":"Local","serverUrl":"  http://a  "})", ModeConfig{"Local", "  http://a  "}},
    {"mode_with_final_space", R"({"mode":"server ","serverUrl":"x"})", ModeConfig{"server ", "x"}},
    {"further_keys_skipped",
     R"({"a":[1,{"b":[null,true,{"mode":5}]}],"mode":"local","z":{"serverUrl":null},"serverUrl":"x","n":-1.5e3})", kLocalX},
    {"escapes_decoded", R"({"mode":"lo\u0063al","serverUrl":"a\"b\\c\/d\te\u00e9\ud83d\ude00"})",
     ModeConfig{"local", "a\"b\\c/d\te\xC3\xA9\xF0\x9F\x98\x80"}},
    {"keys_compared_after_unescaping", R"({"m\u006fde":"local","server\u0055rl":"x"})", kLocalX},
    {"non_ascii_text", "{\"mode\":\"local\",\"serverUrl\":\"http://晴川.example/路径\"}",
     ModeConfig{"local", "http://晴川.example/路径"}},
    {"array_of_two_strings", R"(["local","x"])", kLocalX},
    {"array_with_white_space", "[ \"local\" ,\n\"x\" ]\n", kLocalX},

    {"empty_file", "", std::nullopt},
    {"blank_file", " \n\t\r ", std::nullopt},
    {"byte_order_mark", "\xEF\xBB\xBF{\"mode\":\"local\",\"serverUrl\":\"x\"}", std::nullopt},
    {"only_mode", R"({"mode":"local"})", std::nullopt},
    {"only_server_url", R"({"serverUrl":"x"})", std::nullopt},
    {"server_url_null", R"({"mode":"local","serverUrl":null})", std::nullopt},
    {"mode_a_number", R"({"mode":1,"serverUrl":"x"})", std::nullopt},
    {"mode_an_object", R"({"mode":{},"serverUrl":"x"})", std::nullopt},
    {"capital_key_is_another_key", R"({"Mode":"local","serverUrl":"x"})", std::nullopt},
    {"mode_twice_same_value", R"({"mode":"local","mode":"local","serverUrl":"x"})", std::nullopt},
    {"server_url_twice", R"({"mode":"local","serverUrl":"x","serverUrl":"y"})", std::nullopt},
    {"mode_twice_one_escaped", R"({"mode":"local","serverUrl":"x","mod\u0065":"server"})", std::nullopt},
    {"empty_object", "{}", std::nullopt},
    {"array_of_one", R"(["local"])", std::nullopt},
    {"array_of_three", R"(["local","x","y"])", std::nullopt},
    {"array_with_a_number", R"(["local",5])", std::nullopt},
    {"array_with_null", R"([null,"x"])", std::nullopt},
    {"string", R"("local")", std::nullopt},
    {"number", "1", std::nullopt},
    {"true", "true", std::nullopt},
    {"null", "null", std::nullopt},
    {"trailing_character", R"({"mode":"local","serverUrl":"x"}x)", std::nullopt},
    {"second_value", R"({"mode":"local","serverUrl":"x"}{})", std::nullopt},
    {"trailing_nul", std::string(R"({"mode":"local","serverUrl":"x"})") + '\0', std::nullopt},
    {"nul_then_more", std::string(R"({"mode":"local","serverUrl":"x"})") + '\0' + "garbage", std::nullopt},
    {"trailing_comma_in_object", R"({"mode":"local","serverUrl":"x",})", std::nullopt},
    {"trailing_comma_in_array", R"(["local","x",])", std::nullopt},
    {"comment", "{\"mode\":\"local\",/* c */\"serverUrl\":\"x\"}", std::nullopt},
    {"single_quotes", "{'mode':'local','serverUrl':'x'}", std::nullopt},
    {"form_feed_is_not_json_space", "\f{\"mode\":\"local\",\"serverUrl\":\"x\"}", std::nullopt},
    {"lone_high_surrogate", R"({"mode":"local","serverUrl":"\ud800"})", std::nullopt},
    {"lone_low_surrogate", R"({"mode":"local","serverUrl":"\udc00x"})", std::nullopt},
    {"lone_surrogate_in_key", R"({"mode":"local","serverUrl":"x","\ud800":1})", std::nullopt},
    {"raw_tab_in_string", "{\"mode\":\"local\",\"serverUrl\":\"a\tb\"}", std::nullopt},
    {"raw_control_in_skipped_value", "{\"mode\":\"local\",\"serverUrl\":\"x\",\"k\":[\"\x01\"]}", std::nullopt},
    {"invalid_escape", R"({"mode":"local","serverUrl":"\x41"})", std::nullopt},
    {"invalid_escape_in_skipped_value", R"({"mode":"local","serverUrl":"x","k":"\q"})", std::nullopt},
    {"invalid_utf8_byte", "{\"mode\":\"local\",\"serverUrl\":\"\xFF\"}", std::nullopt},
    {"overlong_utf8", "{\"mode\":\"local\",\"serverUrl\":\"\xC0\xAF\"}", std::nullopt},
    {"utf8_encoded_surrogate", "{\"mode\":\"local\",\"serverUrl\":\"\xED\xA0\x80\"}", std::nullopt},
    {"truncated_utf8", "{\"mode\":\"local\",\"serverUrl\":\"\xE6\x99\"}", std::nullopt},
    {"unterminated", R"({"mode":"local","serverUrl":"x")", std::nullopt},

    // Nesting is bounded; brackets inside strings are text, not nesting.
    {"nested_to_the_bound", with_nested_value(kMaxModeConfigDepth - 1), kLocalX},
    {"nested_one_deeper", with_nested_value(kMaxModeConfigDepth), std::nullopt},
    {"nested_200000_deep", with_nested_value(200000), std::nullopt},
    {"array_nested_200000_deep", std::string(200000, '[') + std::string(200000, ']'), std::nullopt},
    {"brackets_in_strings",
     R"({"mode":"local","serverUrl":"x","k":")" + std::string(100000, '[') + R"(\"[{","[[{":"]"})", kLocalX},
};

class ParseModeConfig : public ::testing::TestWithParam<ParseCase> {};

// Compared as optionals, so a case that expects nullopt fails on any parsed value, and a parsed
// case fails on a wrong field or on nullopt.
TEST_P(ParseModeConfig, AcceptsExactlyTheTwoShapes) {
  EXPECT_EQ(parse_mode_config(GetParam().bytes), GetParam().expected);
}

// The name generator makes each case's name the test's suffix, so a failure names the input shape
// that went wrong.
INSTANTIATE_TEST_SUITE_P(Files, ParseModeConfig, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zek::shell

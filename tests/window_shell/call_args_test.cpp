// Argument taking, shared by every command: one table of argument values and what each kind of
// parameter makes of them.
#include <gtest/gtest.h>

#include "platform/window_shell/call.hpp"

namespace zek::window_shell {
namespace {

// Both handles are null, so every taker in these tests works from the command name and the
// arguments alone.
Call make_call(std::string command, std::variant<json::Value, Bytes> arguments) {
  return Call{std::move(command), std::move(arguments), WebView(nullptr), Responder(nullptr)};
}

// What one taker gave: its value as JSON (none as null), or its error text.
template <class T>
std::string outcome(const std::expected<T, std::string>& taken) {
  // A failed take shows as its error text after "error: ", so a row can compare errors and values
  // in one string.
  if (!taken) return "error: " + taken.error();
  // The string and double takers return a plain value; any other taker returns an optional, which
  // prints "none" when empty and otherwise its JSON.
  if constexpr (std::is_same_v<T, std::string>) {
    return "value: " + json::Value(*taken).dump();
  } else if constexpr (std::is_same_v<T, double>) {
    // Printed as the shortest text for the double, so 2.0 shows as "2" and 18446744073709551615
    // shows as 18446744073709551616, the nearest double (2^64).
    return "value: " + json::shortest(*taken);
  } else {
    return *taken ? "value: " + json::Value(**taken).dump() : "none";
  }
}

// Every error names the key and the command; each table row asks for key `url` of command
// `open_external`.
const std::string kPrefix = "error: invalid args `url` for command `open_external`: ";
// Required takers give this both for an absent key and for arguments that are not an object at all
// (a string, an array, null); the optional takers give "none" for these.
const std::string kMissing = kPrefix + "command open_external missing required key url";
// A byte payload fails for all four takers, the optional ones included.
const std::string kBytes =
    kPrefix + "command open_external expected a value for key url but the IPC call used a bytes payload";
// `found` is the description of the value met, such as "integer `5`", "string \"\"", "null",
// "sequence" or "map".
std::string wrong(const std::string& found, const std::string& expected) {
  return kPrefix + "invalid type: " + found + ", expected " + expected;
}

struct Row {
  const char* arguments;  // JSON text; "BYTES" for a byte payload
  // Expected outcomes for take_text, take_optional_text, take_optional_bool and take_f64, in that
  // order.
  std::string text, optional_text, optional_bool, f64;
};

// Numbers are accepted only as f64, booleans only as bool, and strings only as text: "10" and
// "true" stay strings and are never converted.
TEST(ArgumentTaking, EachKindOfParameterAsTheTableSays) {
  const std::vector<Row> rows = {
      {R"({"url":"https://host/a b"})", R"(value: "https://host/a b")", R"(value: "https://host/a b")",
       wrong("string \"https://host/a b\"", "a boolean"), wrong("string \"https://host/a b\"", "f64")},
      {R"({"url":""})", R"(value: "")", R"(value: "")", wrong("string \"\"", "a boolean"), wrong("string \"\"", "f64")},
      {R"({"url":5})", wrong("integer `5`", "a string"), wrong("integer `5`", "a string"),
       wrong("integer `5`", "a boolean"), "value: 5"},
      {R"({"url":-3})", wrong("integer `-3`", "a string"), wrong("integer `-3`", "a string"),
       wrong("integer `-3`", "a boolean"), "value: -3"},
      {R"({"url":18446744073709551615})", wrong("integer `18446744073709551615`", "a string"),
       wrong("integer `18446744073709551615`", "a string"), wrong("integer `18446744073709551615`", "a boolean"),
       "value: 18446744073709551616"},
      {R"({"url":1.5})", wrong("floating point `1.5`", "a string"), wrong("floating point `1.5`", "a string"),
       wrong("floating point `1.5`", "a boolean"), "value: 1.5"},
      {R"({"url":2.0})", wrong("floating point `2.0`", "a string"), wrong("floating point `2.0`", "a string"),
       wrong("floating point `2.0`", "a boolean"), "value: 2"},
      {R"({"url":"10"})", R"(value: "10")", R"(value: "10")", wrong("string \"10\"", "a boolean"),
       wrong("string \"10\"", "f64")},
      {R"({"url":true})", wrong("boolean `true`", "a string"), wrong("boolean `true`", "a string"), "value: true",
       wrong("boolean `true`", "f64")},
      {R"({"url":false})", wrong("boolean `false`", "a string"), wrong("boolean `false`", "a string"), "value: false",
       wrong("boolean `false`", "f64")},
      {R"({"url":"true"})", R"(value: "true")", R"(value: "true")", wrong("string \"true\"", "a boolean"),
       wrong("string \"true\"", "f64")},
      {R"({"url":null})", wrong("null", "a string"), "none", "none", wrong("null", "f64")},
      {R"({"url":[1]})", wrong("sequence", "a string"), wrong("sequence", "a string"), wrong("sequence", "a boolean"),
       wrong("sequence", "f64")},
      {R"({"url":{}})", wrong("map", "a string"), wrong("map", "a string"), wrong("map", "a boolean"),
       wrong("map", "f64")},
      {R"({"URL":"x","other":1})", kMissing, "none", "none", kMissing},
      {R"({})", kMissing, "none", "none", kMissing},
      {R"("url")", kMissing, "none", "none", kMissing},
      {R"(["url"])", kMissing, "none", "none", kMissing},
      {R"(null)", kMissing, "none", "none", kMissing},
      {"BYTES", kBytes, kBytes, kBytes, kBytes},
  };
  for (const auto& row : rows) {
    // The "BYTES" marker picks a three-byte payload; any other row text is parsed as JSON.
    std::variant<json::Value, Bytes> arguments =
        std::string_view(row.arguments) == "BYTES" ? std::variant<json::Value, Bytes>(Bytes{1, 2, 3})
                                                   : json::Value::parse(row.arguments);
    Call call = make_call("open_external", std::move(arguments));
    EXPECT_EQ(outcome(take_text(call, "url")), row.text) << row.arguments;
    EXPECT_EQ(outcome(take_optional_text(call, "url")), row.optional_text) << row.arguments;
    EXPECT_EQ(outcome(take_optional_bool(call, "url")), row.optional_bool) << row.arguments;
    EXPECT_EQ(outcome(take_f64(call, "url")), row.f64) << row.arguments;
  }
}

// 9007199254740993 is 2^53 + 1, which no double holds, so the taker gives the nearest double,
// 2^53, and the same with the sign for -2^53 - 1.
TEST(ArgumentTaking, IntegersBecomeTheNearestDouble) {
  Call call = make_call("panel_webview_open", json::Value::parse(R"({"x":9007199254740993,"y":-9007199254740993})"));
  EXPECT_EQ(*take_f64(call, "x"), 9007199254740992.0);
  EXPECT_EQ(*take_f64(call, "y"), -9007199254740992.0);
}

// The string is described with its quote, backslash and newline escaped, so a"b\c followed by a
// newline and d shows as "a\"b\\c\nd".
TEST(ArgumentTaking, TheDescriptionOfATextShowsItsEscapes) {
  Call call = make_call("set_mode", json::Value::parse(R"({"mode":"a\"b\\c\nd"})"));
  EXPECT_EQ(take_f64(call, "mode").error(),
            "invalid args `mode` for command `set_mode`: invalid type: string \"a\\\"b\\\\c\\nd\", expected f64");
}

}  // namespace
}  // namespace zek::window_shell

#pragma once
// Helpers over nlohmann::json that the client's readers and writers share: a strict RFC 8259
// reader, the reader's descriptions of values for type errors, string escaping, and the
// shortest decimal form of a double.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zek::json {

// Objects keep their members ordered by name, byte by byte (std::map order).
using Value = nlohmann::json;
// Objects keep their members in the order they were added, for answers whose order is fixed.
using OrderedValue = nlohmann::ordered_json;

// A parsed text together with the member names of its top-level object as they were written,
// repeats included, for readers that must refuse a member given twice.
struct Document {
  Value value;
  std::vector<std::string> top_level_keys;
};

// Reads exactly one JSON value by RFC 8259: no comments, no trailing commas, no byte-order mark;
// only JSON white space may surround the value. A member given twice keeps its later value.
// With max_depth, arrays and objects nested deeper than that are refused while reading: copying
// and writing a value recurses once per level, so text from a peer must not choose the depth.
// The error is the reader's message.
std::expected<Document, std::string> parse_document(std::string_view text,
                                                    std::optional<std::size_t> max_depth = std::nullopt);
std::expected<Value, std::string> parse_strict(std::string_view text,
                                               std::optional<std::size_t> max_depth = std::nullopt);

// How a type error names the value it found: "integer `5`", "floating point `1.5`",
// "string \"true\"", "boolean `true`", "null", "sequence", "map".
std::string describe(const Value& value);

// The JSON string of a UTF-8 text: quote, backslash and the control characters escaped
// (\b \t \n \f \r, others as \u00xx), everything else, the slash and non-ASCII included, unchanged.
std::string quote(std::string_view utf8);
void append_quoted(std::string& out, std::string_view utf8);

// The shortest decimal text that reads back as the same double, without exponent:
// 1280 (not 1280.0), 794.88, 706.5600000000001.
std::string shortest(double value);

}  // namespace zek::json

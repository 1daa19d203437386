// libFuzzer target for the strict JSON reader. Beyond crashes it checks that the depth bound is
// exact (text that nests d levels reads with the bound d and is refused with d - 1, with the
// bound's text) and that the value read is no deeper, that the top-level names are those of the
// object, that an accepted value writes and reads back as itself, and that the writers the
// readers share (quote, shortest) give texts that read back as what they wrote.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/support/check.hpp"
#include "fuzz/support/json_shape.hpp"
#include "platform/json/json.hpp"

namespace {

using zek::fuzz::depth_of;
using zek::fuzz::fail;
using zek::fuzz::require;
using zek::json::Value;

// How deeply arrays and objects nest in JSON text. A member given twice keeps only its later
// value, so the text may nest deeper than the value read from it.
std::size_t depth_of_text(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      in_string = c != '"';
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

void check_bound(std::string_view text, const Value& value, std::size_t depth, std::size_t bound) {
  auto bounded = zek::json::parse_strict(text, bound);
  if (depth <= bound) {
    require(bounded.has_value(), "refused within the bound", bounded ? "" : bounded.error());
    require(*bounded == value, "the bound changed the value");
  } else {
    require(!bounded, "accepted beyond the bound", std::to_string(depth) + " > " + std::to_string(bound));
    require(bounded.error() == "JSON nested deeper than " + std::to_string(bound) + " levels",
            "refused beyond the bound with another text", bounded.error());
  }
}

void check_string(const std::string& text) {
  auto read = zek::json::parse_strict(zek::json::quote(text));
  require(read && read->is_string() && read->get_ref<const std::string&>() == text,
          "a quoted string does not read back", zek::json::quote(text));
}

void check_writers(const Value& root) {
  zek::fuzz::for_each_value(root, [](const Value& value, std::size_t) {
    if (value.is_string()) check_string(value.get_ref<const std::string&>());
    if (value.is_object())
      for (const auto& member : value.items()) check_string(member.key());
    if (value.is_number_float()) {
      // The reader refuses a number beyond the range of a double rather than read infinity.
      const double number = value.get<double>();
      require(std::isfinite(number), "a number read as infinity");
      const std::string text = zek::json::shortest(number);
      require(text.find_first_of("eE") == std::string::npos, "the shortest form has an exponent", text);
      require(std::strtod(text.c_str(), nullptr) == number, "the shortest form reads back otherwise", text);
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto document = zek::json::parse_document(text);
  if (!document) {
    require(!document.error().starts_with("[json.exception."), "the error keeps the library's tag", document.error());
    require(!zek::json::parse_strict(text, 256), "a bound made a refused text acceptable");
    return 0;
  }
  const Value& value = document->value;
  const std::size_t depth = depth_of_text(text);
  require(depth_of(value) <= depth, "the value is deeper than its text");
  check_bound(text, value, depth, depth);
  if (depth > 0) check_bound(text, value, depth, depth - 1);
  check_bound(text, value, depth, 256);

  // The names as written: each name of the object, and nothing else, repeats included.
  const auto& names = document->top_level_keys;
  if (value.is_object()) {
    require(std::set<std::string>(names.begin(), names.end()).size() == value.size(),
            "the names as written are not the object's");
    for (const auto& name : names) require(value.contains(name), "a name as written is not in the object", name);
  } else {
    require(names.empty(), "names recorded for a value that is no object");
  }

  check_writers(value);
  // Writing recurses once per level, as the readers' bounds assume.
  if (depth > 512) return 0;
  const std::string written = value.dump();
  auto again = zek::json::parse_strict(written);
  if (!again) fail("the written value does not read", written + " (" + again.error() + ")");
  require(*again == value && again->dump() == written, "the written value reads back otherwise", written);
  return 0;
}

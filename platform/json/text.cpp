/*
 * Writes JSON strings and numbers, and the value descriptions used in type errors. append_quoted
 * escapes for JSON output, and quote wraps it in a new string. describe names a value's type and
 * content, using shortest for doubles. Strings inside descriptions use a separate debug-style
 * escape, whose control-character form differs from JSON's.
 */
#include "platform/json/json.hpp"

#include <array>
#include <charconv>
#include <system_error>

namespace zek::json {
namespace {

// Lowercase, indexed by one nibble from 0 to 15.
constexpr char kHexDigits[] = "0123456789abcdef";

// The writing of a string inside a description follows Rust's debug form ("string \"a\\nb\""),
// which is how such errors have always read.
void append_debug_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          if (c >= 0x10) out += kHexDigits[c >> 4];
          out += kHexDigits[c & 0xf];
          out += '}';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

}  // namespace

void append_quoted(std::string& out, std::string_view utf8) {
  out += '"';
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHexDigits[c >> 4];
          out += kHexDigits[c & 0xf];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

std::string quote(std::string_view utf8) {
  std::string out;
  // Two more for the quotes; escapes can still make the string grow.
  out.reserve(utf8.size() + 2);
  append_quoted(out, utf8);
  return out;
}

std::string shortest(double value) {
  // Fixed notation with no precision gives the shortest digits that round-trip, never an exponent;
  // 1e308 needs 309 digits.
  std::array<char, 400> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed);
  if (error != std::errc{}) return "NaN";
  return {buffer.data(), end};
}

std::string describe(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Value::value_t::number_unsigned:
      // Unsigned values are read as uint64, so values above the int64 range print in full.
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Value::value_t::number_float: {
      auto text = shortest(value.get<double>());
      // Whole numbers get ".0", so 1280 reads 1280.0; nan and inf, recognized by their letters n
      // and i, are left alone.
      if (text.find('.') == std::string::npos && text.find_first_of("ni") == std::string::npos)
        text += ".0";
      return "floating point `" + text + "`";
    }
    case Value::value_t::string: {
      std::string out = "string ";
      append_debug_quoted(out, value.get_ref<const std::string&>());
      return out;
    }
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    case Value::value_t::binary: return "byte array";
    // discarded falls through to the text after the switch, as does any value outside the
    // enumerators.
    case Value::value_t::discarded: break;
  }
  return "unknown value";
}

}  // namespace zek::json

/*
 * Checks the form of a page message text and turns it into a PageMessage. Lone surrogate escapes
 * are first rewritten to U+FFFD, then the parsed object's members are checked. Finally the
 * arguments are taken either as the JSON value itself or as bytes decoded from base64.
 */
#include "platform/window_shell/bridge_message.hpp"

#include <glib.h>

namespace zek::window_shell {
namespace {

bool is_base64(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  // Only trailing "=" counts as padding, so for "QQ==" just "QQ" is checked, and an "=" anywhere
  // else fails the alphabet test.
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    char c = text[i];
    if (!g_ascii_isalnum(c) && c != '+' && c != '/') return false;
  }
  return true;
}

std::optional<Bytes> decode_base64(const std::string& text) {
  if (!is_base64(text)) return std::nullopt;
  // Empty text is valid base64 of no bytes and yields an empty result without calling the decoder.
  if (text.empty()) return Bytes{};
  gsize length = 0;
  guchar* decoded = g_base64_decode(text.c_str(), &length);
  Bytes bytes(decoded, decoded + length);
  g_free(decoded);
  return bytes;
}

// The UTF-16 code unit that four hex digits at `at` give, or -1.
int code_unit_at(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  int unit = 0;
  for (char c : text.substr(at, 4)) {
    int digit = g_ascii_xdigit_value(c);
    if (digit < 0) return -1;
    // Example: "00e9" builds up 0, 0, 14 and then 14 * 16 + 9 = 233, giving U+00E9.
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string_view with_lone_surrogates_replaced(std::string_view text, std::string& storage) {
  bool copied = false;
  // A backslash outside a string makes the text no JSON at all, so every backslash that matters
  // opens an escape; skipping whole escapes keeps "\\ud83d" (a backslash, then letters) as it is.
  for (std::size_t at = text.find('\\'); at != std::string_view::npos && at + 1 < text.size();
       at = text.find('\\', at)) {
    int unit = text[at + 1] == 'u' ? code_unit_at(text, at + 2) : -1;
    if (unit < 0) {
      at += 2;
      continue;
    }
    if (is_high_surrogate(unit) && text.substr(at + 6, 2) == "\\u" && is_low_surrogate(code_unit_at(text, at + 8))) {
      at += 12;
      continue;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      if (!copied) storage.assign(text);
      copied = true;
      // Only the four hex digits change, and they stay four long, so every later offset into text
      // still fits storage.
      storage.replace(at + 2, 4, "fffd");
    }
    at += 6;
  }
  return copied ? std::string_view(storage) : text;
}

std::optional<PageMessage> parse_page_message(std::string_view text) {
  std::string repaired;
  auto document = json::parse_document(with_lone_surrogates_replaced(text, repaired), kMaxMessageDepth);
  if (!document || !document->value.is_object()) return std::nullopt;
  const auto& keys = document->top_level_keys;
  auto& object = document->value;
  // Three distinct members: duplicates would have left fewer in the object.
  if (keys.size() != 3 || object.size() != 3) return std::nullopt;
  bool has_args = object.contains("args"), has_bytes = object.contains("bytes");
  for (const char* name : {"cmd", "key"})
    if (!object.contains(name) || !object[name].is_string()) return std::nullopt;
  // With cmd and key present and exactly three members, this rejects a third member that is
  // neither args nor bytes.
  if (has_args == has_bytes) return std::nullopt;

  PageMessage message;
  message.command = std::move(object["cmd"].get_ref<std::string&>());
  message.key = std::move(object["key"].get_ref<std::string&>());
  if (has_args) {
    message.arguments = std::move(object["args"]);
  } else {
    if (!object["bytes"].is_string()) return std::nullopt;
    auto bytes = decode_base64(object["bytes"].get_ref<const std::string&>());
    if (!bytes) return std::nullopt;
    message.arguments = std::move(*bytes);
  }
  return message;
}

}  // namespace zek::window_shell

// The JSON forms of the mode configuration: the strict reading of the file, the pretty form it is
// stored in, and the value pages receive.
#include <algorithm>

#include "platform/url/utf8.hpp"
#include "src/shell/mode_config.hpp"

namespace zek::shell {
namespace {

std::optional<ModeConfig> from_object(const json::Document& document) {
  // The reader keeps the later of two equal keys; a repeated key must fail the whole file.
  const auto& keys = document.top_level_keys;
  if (std::ranges::count(keys, "mode") != 1 || std::ranges::count(keys, "serverUrl") != 1) return std::nullopt;
  const json::Value& mode = document.value.at("mode");
  const json::Value& server_url = document.value.at("serverUrl");
  if (!mode.is_string() || !server_url.is_string()) return std::nullopt;
  return ModeConfig{mode.get<std::string>(), server_url.get<std::string>()};
}

std::optional<ModeConfig> from_array(const json::Value& array) {
  if (array.size() != 2 || !array[0].is_string() || !array[1].is_string()) return std::nullopt;
  return ModeConfig{array[0].get<std::string>(), array[1].get<std::string>()};
}

}  // namespace

std::optional<ModeConfig> parse_mode_config(std::string_view bytes) {
  if (!url::is_well_formed_utf8(bytes)) return std::nullopt;
  // The reader refuses a byte-order mark, a raw NUL, trailing content, raw control characters in
  // strings, invalid escapes, escapes that leave a lone surrogate, and nesting deeper than any real
  // configuration, before it builds the nested values.
  auto document = json::parse_document(bytes, kMaxModeConfigDepth);
  if (!document) return std::nullopt;
  if (document->value.is_object()) return from_object(*document);
  if (document->value.is_array()) return from_array(document->value);
  return std::nullopt;
}

std::string pretty_mode_config(const ModeConfig& config) {
  std::string text = "{\n  \"mode\": ";
  json::append_quoted(text, config.mode);
  text += ",\n  \"serverUrl\": ";
  json::append_quoted(text, config.server_url);
  text += "\n}";
  return text;
}

json::Value mode_config_value(const ModeConfig& config) {
  // Objects keep their members in byte order of the names, which puts "mode" before "serverUrl"
  // as the compact form wants; the writer escapes strings by the same rules as json::quote.
  return json::Value{{"mode", config.mode}, {"serverUrl", config.server_url}};
}

}  // namespace zek::shell

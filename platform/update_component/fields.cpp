/*
 * Provides the JSON reading helpers of the component: error texts for a wrongly typed value, a URL
 * reader, a string reader, and read_fields, which hands each member of an object to the one field
 * whose key or alias matches it.
 */
#include "platform/update_component/fields.hpp"

namespace zek::update_component {

std::string invalid_type(const json::Value& value, std::string_view expected) {
  return "invalid type: " + json::describe(value) + ", expected " + std::string(expected);
}

std::expected<url::Url, std::string> read_url(const json::Value& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string representing an URL"));
  auto parsed = url::parse(value.get_ref<const std::string&>());
  // A string that does not parse as a URL is an invalid value, not an invalid type, and carries
  // the parser's text.
  if (!parsed) return std::unexpected("invalid value: " + json::describe(value) + ", expected " + parsed.error());
  return parsed;
}

std::function<Failure(const json::Value&)> string_into(std::string& target) {
  // The reader keeps a reference, so target must outlive it.
  return [&target](const json::Value& value) -> Failure {
    if (!value.is_string()) return invalid_type(value, "a string");
    target = value.get<std::string>();
    return std::nullopt;
  };
}

Failure read_fields(const json::Value& object, std::span<const Field> fields, std::vector<bool>& present) {
  present.assign(fields.size(), false);
  for (const auto& [name, value] : object.items()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A key and its alias share one present flag: with key "url" and alias "download_url", an
      // object giving both fails at the second with "duplicate field `url`".
      if (name != fields[i].key && (fields[i].alias.empty() || name != fields[i].alias)) continue;
      if (present[i]) return "duplicate field `" + std::string(fields[i].key) + "`";
      present[i] = true;
      // The first failing value stops the reading, and later members are not looked at.
      if (auto failure = fields[i].read(value)) return failure;
      // A member is given to the first field that names it, never to two.
      break;
    }
  }
  return std::nullopt;
}

}  // namespace zek::update_component

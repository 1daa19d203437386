#pragma once
// What the component's readers of JSON share: the type error text, and taking the members of an
// object by key or alias, each at most once.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.hpp"
#include "platform/url/url.hpp"

namespace zek::update_component {

using Failure = std::optional<std::string>;  // the error text, or nothing when the value read

// "invalid type: integer `5`, expected a string"
std::string invalid_type(const json::Value& value, std::string_view expected);

// A URL given as a JSON string; the error is the reader's text.
std::expected<url::Url, std::string> read_url(const json::Value& value);

// A reader that takes a JSON string into target.
std::function<Failure(const json::Value&)> string_into(std::string& target);

// One member of an object as a reader knows it: its key, its alias (empty for none) and how its
// value is taken into the record.
struct Field {
  std::string_view key;
  std::string_view alias;
  std::function<Failure(const json::Value&)> read;
};

// Takes the members of `object` in their order, each known one at most once ("duplicate field
// `KEY`", also for a key and its alias); members that no field names are skipped. `present`
// tells afterwards which fields were given.
Failure read_fields(const json::Value& object, std::span<const Field> fields, std::vector<bool>& present);

}  // namespace zek::update_component

/*
 * Reads typed arguments out of a call, building every error text from one pattern. Each take_
 * function first asks lookup for the value under its key. lookup refuses a bytes payload outright
 * and treats arguments that are no object like an absent key. The function then decides whether
 * absence and null are allowed and whether the type fits.
 */
#include "platform/window_shell/call.hpp"

namespace zek::window_shell {
namespace {

std::string argument_error(const Call& call, std::string_view key, const std::string& detail) {
  return "invalid args `" + std::string(key) + "` for command `" + call.command + "`: " + detail;
}

std::string missing_key(const Call& call, std::string_view key) {
  // For key "label" on command "open" this gives "invalid args `label` for command `open`: command
  // open missing required key label".
  return argument_error(call, key, "command " + call.command + " missing required key " + std::string(key));
}

std::string wrong_type(const Call& call, std::string_view key, const json::Value& found, std::string_view expected) {
  return argument_error(call, key, "invalid type: " + json::describe(found) + ", expected " + std::string(expected));
}

std::string bytes_payload(const Call& call, std::string_view key) {
  return argument_error(call, key,
                        "command " + call.command + " expected a value for key " + std::string(key) +
                            " but the IPC call used a bytes payload");
}

// The value under key, or null when the key is absent or the arguments are no object. Raw bytes
// are refused for every key.
std::expected<const json::Value*, std::string> lookup(const Call& call, std::string_view key) {
  if (std::holds_alternative<Bytes>(call.arguments)) return std::unexpected(bytes_payload(call, key));
  const auto& arguments = std::get<json::Value>(call.arguments);
  // Arguments that are an array or a number are not an error here: take_text and take_f64 then
  // report the key missing, and the optional readers give nothing.
  if (!arguments.is_object()) return nullptr;
  auto found = arguments.find(key);
  return found == arguments.end() ? nullptr : &*found;
}

}  // namespace

std::expected<std::string, std::string> take_text(const Call& call, std::string_view key) {
  auto value = lookup(call, key);
  if (!value) return std::unexpected(std::move(value.error()));
  // Unlike the optional readers, a present null is not taken as absent here and falls to the type
  // check below.
  if (!*value) return std::unexpected(missing_key(call, key));
  if (!(*value)->is_string()) return std::unexpected(wrong_type(call, key, **value, "a string"));
  return (*value)->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> take_optional_text(const Call& call, std::string_view key) {
  auto value = lookup(call, key);
  if (!value) return std::unexpected(std::move(value.error()));
  // Absent and JSON null both read as no value; any other value that is not a string is a type
  // error.
  if (!*value || (*value)->is_null()) return std::nullopt;
  if (!(*value)->is_string()) return std::unexpected(wrong_type(call, key, **value, "a string"));
  return (*value)->get<std::string>();
}

std::expected<std::optional<bool>, std::string> take_optional_bool(const Call& call, std::string_view key) {
  auto value = lookup(call, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!*value || (*value)->is_null()) return std::nullopt;
  if (!(*value)->is_boolean()) return std::unexpected(wrong_type(call, key, **value, "a boolean"));
  return (*value)->get<bool>();
}

std::expected<double, std::string> take_f64(const Call& call, std::string_view key) {
  auto value = lookup(call, key);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!*value) return std::unexpected(missing_key(call, key));
  // Integers (signed or unsigned 64-bit) go to the nearest double; floats stay as they are.
  if (!(*value)->is_number()) return std::unexpected(wrong_type(call, key, **value, "f64"));
  return (*value)->get<double>();
}

}  // namespace zek::window_shell

/*
 * Turns the JSON "updater" entry into UpdaterSettings. Each setting gets a small reader from one
 * of the *_into factories; the reader keeps a reference to its destination field and returns a
 * Failure, nullopt when the value fits. read_settings puts these readers in a Field table and
 * hands it to read_fields, which also fills a vector telling which keys were present. After that
 * come the checks that span fields: the required pubkey and the https rule for endpoints.
 */
#include "platform/update_component/settings.hpp"

#include <string_view>

#include "platform/update_component/fields.hpp"

namespace zek::update_component {
namespace {

// The returned lambda holds a reference to target, so the destination must outlive every call;
// here each destination is a field of a local that lives through read_fields.
auto boolean_into(bool& target) {
  return [&target](const json::Value& value) -> Failure {
    if (!value.is_boolean()) return invalid_type(value, "a boolean");
    target = value.get<bool>();
    return std::nullopt;
  };
}

// Strings are appended to what target already holds; on a non-string element the earlier strings
// stay in target and that failure is returned.
auto strings_into(std::vector<std::string>& target) {
  return [&target](const json::Value& value) -> Failure {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    for (const auto& element : value) {
      if (!element.is_string()) return invalid_type(element, "a string");
      target.push_back(element.get<std::string>());
    }
    return std::nullopt;
  };
}

// The first element that read_url rejects ends the loop, and read_url's own error text is returned
// unchanged.
auto urls_into(std::vector<url::Url>& target) {
  return [&target](const json::Value& value) -> Failure {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    for (const auto& element : value) {
      auto parsed = read_url(element);
      if (!parsed) return parsed.error();
      target.push_back(std::move(*parsed));
    }
    return std::nullopt;
  };
}

auto install_mode_into(UpdateInstallMode& target) {
  return [&target](const json::Value& value) -> Failure {
    if (!value.is_string()) return invalid_type(value, "a string");
    const auto& name = value.get_ref<const std::string&>();
    // Names match exactly and case-sensitively, so "Quiet" gets the unknown-variant message.
    if (name == "basicUi") target = UpdateInstallMode::BasicUi;
    else if (name == "quiet") target = UpdateInstallMode::Quiet;
    else if (name == "passive") target = UpdateInstallMode::Passive;
    else return "unknown variant `" + name + "`, expected one of `basicUi`, `quiet`, `passive`";
    return std::nullopt;
  };
}

// The Windows section: an object, or a list of its values in field order (missing trailing
// values take their defaults); null means no section.
auto windows_into(std::optional<WindowsConfig>& target) {
  return [&target](const json::Value& value) -> Failure {
    if (value.is_null()) return std::nullopt;
    // Fields go into a local WindowsConfig, and target is assigned only once all of them were
    // read, so a failure leaves target as it was.
    WindowsConfig windows;
    // The list form follows this order: element 0 is installerArgs, element 1 is installMode.
    const Field fields[] = {
        {"installerArgs", "installer-args", strings_into(windows.installer_args)},
        {"installMode", "install-mode", install_mode_into(windows.install_mode)},
    };
    if (value.is_object()) {
      std::vector<bool> present;
      if (auto failure = read_fields(value, fields, present)) return failure;
    } else if (value.is_array()) {
      // For example [["/x"], "quiet"] sets both fields, [["/x"]] leaves install_mode at Passive,
      // and a three-element list fails here.
      if (value.size() > std::size(fields))
        return "invalid length " + std::to_string(value.size()) + ", expected fewer elements in array";
      for (std::size_t i = 0; i < value.size(); ++i)
        if (auto failure = fields[i].read(value[i])) return failure;
    } else {
      return invalid_type(value, "struct WindowsConfig");
    }
    target = std::move(windows);
    return std::nullopt;
  };
}

}  // namespace

std::expected<UpdaterSettings, std::string> read_settings(const json::Value* entry) {
  static const json::Value kNoMembers = json::Value::object();
  // A missing or null entry becomes an empty object, so it still goes through read_fields and then
  // fails on the absent pubkey.
  if (entry == nullptr || entry->is_null()) entry = &kNoMembers;
  if (!entry->is_object()) return std::unexpected(invalid_type(*entry, "struct UpdaterSettings"));

  UpdaterSettings settings;
  // The index of "pubkey" in the table below; present is indexed like the table, so reordering the
  // table means changing this constant.
  constexpr std::size_t kPubkey = 1;
  const Field fields[] = {
      {"endpoints", "", urls_into(settings.endpoints)},
      {"pubkey", "", string_into(settings.pubkey)},
      {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol",
       boolean_into(settings.dangerous_insecure_transport_protocol)},
      {"dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs",
       boolean_into(settings.dangerous_accept_invalid_certs)},
      {"dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames",
       boolean_into(settings.dangerous_accept_invalid_hostnames)},
      {"windows", "", windows_into(settings.windows)},
  };
  std::vector<bool> present;
  if (auto failure = read_fields(*entry, fields, present)) return std::unexpected(std::move(*failure));
  if (!present[kPubkey]) return std::unexpected("missing field `pubkey`");

  if (!settings.dangerous_insecure_transport_protocol) {
    for (const auto& endpoint : settings.endpoints)
      if (endpoint.scheme() != "https")
        return std::unexpected("The configured updater endpoint must use a secure protocol like `https`.");
  }
  return settings;
}

}  // namespace zek::update_component

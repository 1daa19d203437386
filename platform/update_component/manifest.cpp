/*
 * Reads the update server's release manifest from parsed JSON into a ReleaseManifest. Each member
 * has a Reader closure that writes into its slot of ManifestFields. read_fields drives the readers
 * by key for an object, while a list feeds the same readers by position, so the order of the
 * fields array is the list order. Afterwards read_release_manifest checks what needs several
 * members: the version must be present, pub_date must parse as RFC 3339, and either platforms or
 * both url and signature must be set. The readers hold references to those slots, so they must not
 * outlive the ManifestFields they write into.
 */
#include "platform/update_component/manifest.hpp"

#include "platform/update_component/fields.hpp"

namespace zek::update_component {
namespace {

using Reader = std::function<Failure(const json::Value&)>;

// The manifest's members as read, before the checks that need all of them.
struct ManifestFields {
  // Empty means the member was absent or null, or its reader failed before writing.
  std::optional<semver::Version> version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<url::Url> url;
  std::optional<std::string> signature;
};

Reader version_into(std::optional<semver::Version>& target) {
  return [&target](const json::Value& value) -> Failure {
    if (!value.is_string()) return invalid_type(value, "a string");
    std::string_view text = value.get_ref<const std::string&>();
    // Every leading 'v' is dropped, so "vv1.2.3" parses as "1.2.3". An all-'v' text becomes empty,
    // because min turns npos into the size, and semver::parse then rejects it.
    text.remove_prefix(std::min(text.find_first_not_of('v'), text.size()));
    auto version = semver::parse(text);
    if (!version) return version.error();
    target = std::move(*version);
    return std::nullopt;
  };
}

// A string, or null for none.
Reader optional_string_into(std::optional<std::string>& target) {
  return [&target](const json::Value& value) -> Failure {
    // Null leaves the slot empty, exactly as an absent member does.
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) return invalid_type(value, "a string");
    target = value.get<std::string>();
    return std::nullopt;
  };
}

Reader url_into(std::optional<url::Url>& target) {
  return [&target](const json::Value& value) -> Failure {
    auto parsed = read_url(value);
    if (!parsed) return parsed.error();
    target = std::move(*parsed);
    return std::nullopt;
  };
}

Reader optional_url_into(std::optional<url::Url>& target) {
  // The wrapped reader still writes to the caller's target, which url_into captured by reference.
  return [read = url_into(target)](const json::Value& value) -> Failure {
    if (value.is_null()) return std::nullopt;
    return read(value);
  };
}

std::expected<PlatformEntry, std::string> read_platform_entry(const json::Value& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct PlatformEntry"));
  std::optional<url::Url> url;
  std::string signature;
  const Field fields[] = {
      {"url", "", url_into(url)},
      {"signature", "", string_into(signature)},
  };
  std::vector<bool> present;
  if (auto failure = read_fields(value, fields, present)) return std::unexpected(std::move(*failure));
  // The indexes of present follow the fields array: 0 is url, 1 is signature.
  if (!present[0]) return std::unexpected("missing field `url`");
  if (!present[1]) return std::unexpected("missing field `signature`");
  return PlatformEntry{std::move(*url), std::move(signature)};
}

Reader platforms_into(std::optional<std::map<std::string, PlatformEntry>>& target) {
  return [&target](const json::Value& value) -> Failure {
    if (value.is_null()) return std::nullopt;
    if (!value.is_object()) return invalid_type(value, "a map");
    std::map<std::string, PlatformEntry> entries;
    for (const auto& [key, entry] : value.items()) {
      auto read = read_platform_entry(entry);
      // One bad entry fails the whole manifest, whatever platform key it belongs to.
      if (!read) return read.error();
      entries.emplace(key, std::move(*read));
    }
    target = std::move(entries);
    return std::nullopt;
  };
}

}  // namespace

std::expected<ReleaseManifest, std::string> read_release_manifest(const json::Value& value) {
  ManifestFields read;
  // In the order of the list form.
  const Field fields[] = {
      {"version", "name", version_into(read.version)},
      {"notes", "", optional_string_into(read.notes)},
      {"pub_date", "", optional_string_into(read.pub_date)},
      {"platforms", "", platforms_into(read.platforms)},
      {"url", "", optional_url_into(read.url)},
      {"signature", "", optional_string_into(read.signature)},
  };
  if (value.is_object()) {
    std::vector<bool> present;
    if (auto failure = read_fields(value, fields, present)) return std::unexpected(std::move(*failure));
  } else if (value.is_array()) {
    // The list form must have all six elements; five gives "invalid length 5, expected struct
    // ReleaseManifest with 6 elements".
    if (value.size() != std::size(fields))
      return std::unexpected("invalid length " + std::to_string(value.size()) +
                             ", expected struct ReleaseManifest with 6 elements");
    for (std::size_t i = 0; i < value.size(); ++i)
      if (auto failure = fields[i].read(value[i])) return std::unexpected(std::move(*failure));
  } else {
    return std::unexpected(invalid_type(value, "struct ReleaseManifest"));
  }

  if (!read.version) return std::unexpected("missing field `version`");
  ReleaseManifest manifest{.version = std::move(*read.version), .notes = std::move(read.notes)};
  if (read.pub_date) {
    auto date = parse_rfc3339(*read.pub_date);
    if (!date) return std::unexpected("invalid value for `pub_date`: " + date.error());
    manifest.pub_date = *date;
  }
  // With platforms present, url and signature are not copied, though any given values were already
  // validated by their readers.
  if (read.platforms) {
    manifest.platforms = std::move(read.platforms);
    return manifest;
  }
  // Reached only without platforms.
  if (!read.url) return std::unexpected("the `url` field was not set on the updater response");
  if (!read.signature) return std::unexpected("the `signature` field was not set on the updater response");
  manifest.url = std::move(read.url);
  manifest.signature = std::move(read.signature);
  return manifest;
}

}  // namespace zek::update_component

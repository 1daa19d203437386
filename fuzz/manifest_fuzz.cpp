// libFuzzer target for the release manifest reader, given the body as the update check reads it
// (strict JSON with the manifest's depth bound). Beyond crashes it checks that an accepted
// manifest has the documented fields (a canonical version, a date in range, platforms or else
// both url and signature, absolute URLs), that it written back as an object reads back the same,
// and that a failure is one of the reader's texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/check.hpp"
#include "fuzz/support/date_time_text.hpp"
#include "fuzz/support/documented_errors.hpp"
#include "platform/update_component/manifest.hpp"

namespace {

namespace update = zek::update_component;
using zek::fuzz::is_one_of;
using zek::fuzz::require;
using zek::fuzz::strip;
using zek::json::Value;

// The bound the update check reads the body with (kManifestMaxDepth of check.hpp, whose
// run-time header clang 14 cannot compile).
constexpr std::size_t kManifestMaxDepth = 256;

bool is_reader_error(std::string_view text) {
  if (is_one_of(text, {"missing field `version`", "missing field `url`", "missing field `signature`",
                       "duplicate field `version`", "the `url` field was not set on the updater response",
                       "the `signature` field was not set on the updater response"}))
    return true;
  if (std::string_view date = text; strip(date, "invalid value for `pub_date`: "))
    return zek::fuzz::is_rfc3339_error(date);
  if (std::string_view length = text;
      strip(length, "invalid length ", ", expected struct ReleaseManifest with 6 elements"))
    return !length.empty() && length.find_first_not_of("0123456789") == std::string_view::npos;
  // "invalid type: DESCRIPTION, expected WHAT" and "invalid value: DESCRIPTION, expected URL ERROR"
  if (std::string_view type = text; strip(type, "invalid type: ")) {
    for (std::string_view what : {"a string", "a map", "struct PlatformEntry", "struct ReleaseManifest",
                                  "a string representing an URL"})
      if (type.ends_with(", expected " + std::string(what))) return true;
    return false;
  }
  if (std::string_view value = text; strip(value, "invalid value: string ")) {
    const auto expected = value.rfind(", expected ");
    return expected != std::string_view::npos && zek::fuzz::is_url_error(value.substr(expected + 11));
  }
  return zek::fuzz::is_semver_error(text);
}

void check_url(const zek::url::Url& url) {
  auto again = zek::url::parse(url.href());
  require(again && again->href() == url.href(), "a manifest's URL does not read back", url.href());
}

Value written(const update::ReleaseManifest& manifest) {
  Value object = {{"version", manifest.version.to_string()}};
  if (manifest.notes) object["notes"] = *manifest.notes;
  if (manifest.pub_date) object["pub_date"] = zek::fuzz::rfc3339_text(*manifest.pub_date);
  if (manifest.platforms) {
    object["platforms"] = Value::object();
    for (const auto& [key, entry] : *manifest.platforms)
      object["platforms"][key] = {{"url", entry.url.href()}, {"signature", entry.signature}};
  }
  if (manifest.url) object["url"] = manifest.url->href();
  if (manifest.signature) object["signature"] = *manifest.signature;
  return object;
}

bool same(const update::ReleaseManifest& a, const update::ReleaseManifest& b) {
  auto date = [](const update::ReleaseManifest& m) {
    return m.pub_date ? zek::fuzz::rfc3339_text(*m.pub_date) : std::string("none");
  };
  auto href = [](const std::optional<zek::url::Url>& url) { return url ? url->href() : std::string("none"); };
  if (a.version.to_string() != b.version.to_string() || a.notes != b.notes || date(a) != date(b) ||
      href(a.url) != href(b.url) || a.signature != b.signature || a.platforms.has_value() != b.platforms.has_value())
    return false;
  if (!a.platforms) return true;
  if (a.platforms->size() != b.platforms->size()) return false;
  for (const auto& [key, entry] : *a.platforms) {
    auto other = b.platforms->find(key);
    if (other == b.platforms->end() || other->second.url.href() != entry.url.href() ||
        other->second.signature != entry.signature)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto body = zek::json::parse_strict(text, kManifestMaxDepth);
  if (!body) return 0;
  auto manifest = update::read_release_manifest(*body);
  if (!manifest) {
    require(is_reader_error(manifest.error()), "undocumented error text", manifest.error());
    return 0;
  }

  const std::string version = manifest->version.to_string();
  auto version_again = zek::semver::parse(version);
  require(version_again && *version_again == manifest->version, "the version does not read back", version);
  if (manifest->pub_date) require(zek::fuzz::in_range(*manifest->pub_date), "the date is out of range");
  if (manifest->platforms) {
    require(!manifest->url && !manifest->signature, "url or signature kept beside platforms");
    for (const auto& [key, entry] : *manifest->platforms) check_url(entry.url);
  } else {
    require(manifest->url && manifest->signature, "neither platforms nor url and signature");
    check_url(*manifest->url);
  }

  const Value again_value = written(*manifest);
  auto again = update::read_release_manifest(again_value);
  if (!again) zek::fuzz::fail("the manifest written back does not read", again_value.dump() + ": " + again.error());
  require(same(*again, *manifest), "the manifest written back reads otherwise", again_value.dump());
  return 0;
}

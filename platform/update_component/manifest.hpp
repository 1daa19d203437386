#pragma once
// The release manifest that the update server answers: the newest release's version, notes and
// date, and where its package lies, for every platform or by platform key.

#include <expected>
#include <map>
#include <optional>
#include <string>

#include "platform/json/json.hpp"
#include "platform/semver/semver.hpp"
#include "platform/update_component/rfc3339.hpp"
#include "platform/url/url.hpp"

namespace zek::update_component {

struct PlatformEntry {
  url::Url url;
  std::string signature;
};

struct ReleaseManifest {
  semver::Version version;
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  // By platform key ("linux-x86_64"); when present, url and signature below are not used.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  // The one package for every platform; both are set when platforms is absent.
  std::optional<url::Url> url;
  std::optional<std::string> signature;
};

// Reads an object, or a list of the six values version, notes, pub_date, platforms, url,
// signature. Every leading "v" of the version is dropped; "name" stands for "version". Every
// platform entry must be complete, also those of other platforms. The error is the reader's
// text, e.g. "missing field `version`", "duplicate field `version`", "invalid value for
// `pub_date`: the 'year' component could not be parsed".
std::expected<ReleaseManifest, std::string> read_release_manifest(const json::Value& value);

}  // namespace zek::update_component

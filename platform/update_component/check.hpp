#pragma once
// Asking the update server whether a newer release exists: the endpoints in turn, the release
// manifest, the platform entry and the comparison with the running version.

#include <expected>
#include <optional>
#include <string>

#include "platform/json/json.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/update_component/manifest.hpp"
#include "platform/update_component/updater.hpp"

namespace zek::update_component {

// A release newer than the running program, and what installing it needs.
struct AvailableUpdate {
  std::string version;          // canonical: "v0.3.0" in the manifest gives "0.3.0"
  std::string current_version;  // the running version
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  url::Url download_url;  // of the chosen platform entry, or of the manifest's top level
  std::string signature;
  json::Value manifest;  // the manifest as read
  std::string product_name;
  std::string pubkey;
};

// No newer release (nothing), a newer one, or the error text.
using CheckOutcome = std::expected<std::optional<AvailableUpdate>, std::string>;

// A manifest nested deeper than this is no manifest.
inline constexpr std::size_t kManifestMaxDepth = 256;

// Asks each endpoint in turn until one gives a manifest: 204 means no newer release at once; a
// 2xx body that is not JSON fails at once; a failed request or an unreadable manifest is
// remembered and the next endpoint asked; any other status is passed over. done is called once,
// from a task of the run time, or before this returns when an endpoint's address does not parse.
void check_for_release(Updater updater, runtime::Completion<CheckOutcome> done);

// What a read manifest means for the running program: the platform entry (looked up even when
// the release is not newer, so a manifest without one fails), then newer or not.
CheckOutcome decide_release(const Updater& updater, ReleaseManifest manifest, json::Value raw);

}  // namespace zek::update_component

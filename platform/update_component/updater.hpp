#pragma once
// The update component as one check (or one installation) builds it afresh: the settings read
// at start-up, together with what the program tells about itself.

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/http.hpp"
#include "platform/semver/semver.hpp"
#include "platform/update_component/settings.hpp"
#include "platform/url/url.hpp"

namespace zek::update_component {

// The kind of package the program was delivered in.
enum class BundleType { Unknown, Deb, Rpm, AppImage, Msi, Nsis };

// "deb", "rpm", "appimage", "msi", "nsis"; anything else is Unknown.
BundleType bundle_type_named(std::string_view name);
// The name above, "unknown" for Unknown.
std::string_view bundle_type_name(BundleType type);

// What the program tells the component about itself.
struct ProgramFacts {
  semver::Version version;  // the running version
  std::string product_name;
  std::string target;  // the operating system: "linux", "windows"
  std::string arch;    // "x86_64"
  BundleType bundle_type = BundleType::Unknown;
};

// The user agent of every request the component makes: "zek-updater/" and its version.
std::string user_agent();

// The manifest travels over plain http too: a longer body is refused rather than held.
inline constexpr std::size_t kManifestMaxBytes = 8 * 1024 * 1024;

struct Updater {
  std::vector<url::Url> endpoints;
  ProgramFacts program;
  http::Headers headers;  // extra request headers; none in this program
  std::string pubkey;     // base64 text of the minisign public key file
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
  std::filesystem::path program_file;  // the running program
  std::filesystem::path extract_path;  // its folder
  std::chrono::milliseconds stall_limit = http::kDefaultStallLimit;
  std::chrono::seconds minimum_rate_window = http::kDefaultMinimumRateWindow;
};

// A request of the component to the address: the extra headers, then "Accept: " and the default
// when they hold no Accept; the user agent, stall limit, minimum-rate window and certificate
// checks of the updater.
http::Request component_request(const Updater& updater, url::Url url, std::string_view default_accept);

// Fails with "Updater does not have any endpoints set.", with the operating system's text when
// the running program's file cannot be found, or with "Failed to determine updater package
// extract path." when its folder cannot.
std::expected<Updater, std::string> build_update_component(const UpdaterSettings& settings, ProgramFacts program);

// The address asked for one endpoint: its placeholders "{{current_version}}", "{{target}}",
// "{{arch}}" and "{{bundle_type}}" (also with the braces written %7B and %7D) replaced, the
// version percent-encoded. The error is the URL parser's text.
std::expected<url::Url, std::string> release_url(const url::Url& endpoint, const ProgramFacts& program);

// The keys looked up in a manifest's platforms, in order: "linux-x86_64-deb", "linux-x86_64";
// only the second for an unknown bundle type.
std::vector<std::string> platform_keys(const ProgramFacts& program);
// "None of the fallback platforms `["a", "b"]` were found in the response `platforms` object"
std::string fallback_platforms_text(const std::vector<std::string>& keys);

}  // namespace zek::update_component

/*
 * Maps bundle types to and from their names, builds the HTTP requests of the component, and builds
 * an Updater. The request carries the updater's headers, timing limits and certificate options.
 * The Updater joins the settings and the program facts with the running program's path, read from
 * /proc/self/exe.
 */
#include "platform/update_component/updater.hpp"

#include <system_error>

#include "platform/os_error/os_error.hpp"

namespace zek::update_component {

namespace {

struct BundleName {
  BundleType type;
  std::string_view name;
};
// One table serves both lookups, so a type added here is named in both directions; matching is
// exact, so "DEB" gives Unknown.
constexpr BundleName kBundleNames[] = {
    {BundleType::Deb, "deb"}, {BundleType::Rpm, "rpm"},   {BundleType::AppImage, "appimage"},
    {BundleType::Msi, "msi"}, {BundleType::Nsis, "nsis"},
};

}  // namespace

BundleType bundle_type_named(std::string_view name) {
  for (const auto& known : kBundleNames)
    if (known.name == name) return known.type;
  return BundleType::Unknown;
}

std::string_view bundle_type_name(BundleType type) {
  for (const auto& known : kBundleNames)
    if (known.type == type) return known.name;
  return "unknown";
}

// ZEK_UPDATE_COMPONENT_VERSION must expand to a string literal, because it is joined to the
// adjacent literal at compile time.
std::string user_agent() { return "zek-updater/" ZEK_UPDATE_COMPONENT_VERSION; }

http::Request component_request(const Updater& updater, url::Url url, std::string_view default_accept) {
  http::Headers headers = updater.headers;
  // headers is a copy, so the Updater's own list is untouched; an Accept header the caller set
  // wins over default_accept.
  if (!http::has_header(headers, "Accept")) headers.emplace_back("Accept", default_accept);
  return http::Request{
      .url = std::move(url),
      .headers = std::move(headers),
      .user_agent = user_agent(),
      .stall_limit = updater.stall_limit,
      .minimum_rate_window = updater.minimum_rate_window,
      .accept_invalid_certs = updater.accept_invalid_certs,
      .accept_invalid_hostnames = updater.accept_invalid_hostnames,
  };
}

std::expected<Updater, std::string> build_update_component(const UpdaterSettings& settings, ProgramFacts program) {
  if (settings.endpoints.empty()) return std::unexpected("Updater does not have any endpoints set.");
  std::error_code failed;
  // On Linux this link names the file of the running program.
  std::filesystem::path program_file = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return std::unexpected(os_error::text(failed.value()));
  std::filesystem::path extract_path = program_file.parent_path();
  if (extract_path.empty()) return std::unexpected("Failed to determine updater package extract path.");
  // headers, stall_limit and minimum_rate_window keep their defaults;
  // dangerous_insecure_transport_protocol is not carried over.
  return Updater{
      .endpoints = settings.endpoints,
      .program = std::move(program),
      .pubkey = settings.pubkey,
      .accept_invalid_certs = settings.dangerous_accept_invalid_certs,
      .accept_invalid_hostnames = settings.dangerous_accept_invalid_hostnames,
      .program_file = std::move(program_file),
      .extract_path = std::move(extract_path),
  };
}

}  // namespace zek::update_component

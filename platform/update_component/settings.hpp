#pragma once
// The update component's reading of its entry in the plugin settings: where releases are
// announced, whether plain-http endpoints are acceptable, the key that signs release packages,
// and how a release's installer runs on Windows.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.hpp"
#include "platform/url/url.hpp"

namespace zek::update_component {

// Options that the installer's command line gets: "/qb+", "/quiet" or "/passive" for a Windows
// Installer package; none, "/S" or "/P" first for a setup program.
enum class UpdateInstallMode { BasicUi, Quiet, Passive };

struct WindowsConfig {
  std::vector<std::string> installer_args;
  UpdateInstallMode install_mode = UpdateInstallMode::Passive;
};

struct UpdaterSettings {
  std::vector<url::Url> endpoints;
  std::string pubkey;  // base64 text of a minisign public key file
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  std::optional<WindowsConfig> windows;

  // The Windows section's mode, "passive" when the section is absent.
  UpdateInstallMode install_mode() const { return windows ? windows->install_mode : UpdateInstallMode::Passive; }
};

// Reads the "updater" entry. Keys may come under their hyphenated aliases; a key given twice
// (also as key and alias) fails, unknown keys are skipped, "pubkey" is required (so a missing
// entry, null or nullptr, fails like a missing key). Unless dangerousInsecureTransportProtocol
// is true, every endpoint must use https. The error is the reader's message, e.g.
// "duplicate field `windows`" or "missing field `pubkey`".
std::expected<UpdaterSettings, std::string> read_settings(const json::Value* entry);

}  // namespace zek::update_component

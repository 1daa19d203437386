#pragma once
// The application's fixed identity and the build settings that the code reads.

#include <string_view>

namespace zek::config {

struct AppIdentity {
  static constexpr std::string_view product_name = "Marlowbay 晴川";
  static constexpr std::string_view version = "0.2.0";
  static constexpr std::string_view identifier = "cn.dovrel.zek.desktop";
  static constexpr std::string_view description = "Marlowbay 晴川桌面端";
  static constexpr std::string_view build_name = "zek-desktop";
  static constexpr std::string_view authors = "";
};

// Build settings (CMake cache variables of the same names with the ZEK_ prefix); defined in
// build_settings.cpp, which CMake generates.
extern const std::string_view DEFAULT_SERVER_URL;  // "http://" and a bare host: "http://127.100.100.1"
// DEFAULT_SERVER_URL + "/releases/latest.json", unless ZEK_UPDATE_ENDPOINT names another address.
extern const std::string_view UPDATE_ENDPOINT;
extern const std::string_view UPDATE_PUBKEY;       // base64 of a minisign public key file
extern const std::string_view BUNDLE_TYPE;         // "deb", "rpm", "appimage", "msi", "nsis", "unknown"

}  // namespace zek::config

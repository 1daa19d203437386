#pragma once
// The configuration document that the application is built from. Plain data; the shell reads only
// a few settings while the program runs (frontend source, window list, global page interface
// switch, freeze-prototype switch, content security policy, extra headers, plugin settings).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/json/json.hpp"

namespace zek::window_shell {

// An address (URL text) or a local folder.
struct FrontendUrl {
  std::string url;
};
using FrontendSource = std::variant<FrontendUrl, std::filesystem::path>;

struct BuildSettings {
  std::optional<FrontendSource> frontend_source;  // the folder "../dist"
  std::optional<std::string> development_url;     // absent
};

struct WindowDescription {
  std::string label;
  bool create_at_start = true;
};

// One policy text, or directive name to its sources.
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

struct FileSchemeScope {
  // Either a list of allowed paths or separate allow and deny lists.
  struct AllowDeny {
    std::vector<std::filesystem::path> allow;
    std::vector<std::filesystem::path> deny;
  };
  std::variant<std::vector<std::filesystem::path>, AllowDeny> scope;
  bool enabled = false;
};

enum class PagePattern { Brownfield, Isolation };

struct SecuritySettings {
  std::optional<ContentSecurityPolicy> content_security_policy;
  std::optional<ContentSecurityPolicy> development_content_security_policy;
  std::optional<std::map<std::string, std::string>> extra_response_headers;
  std::vector<std::string> capabilities;
  // A flag, or the directives the shell leaves alone.
  std::variant<bool, std::vector<std::string>> keep_served_policy = false;
  FileSchemeScope file_scheme;
  PagePattern page_pattern = PagePattern::Brownfield;
  std::filesystem::path isolation_folder;  // only for the isolation pattern
  bool freeze_prototype = false;
};

struct ApplicationSettings {
  SecuritySettings security;
  std::vector<WindowDescription> windows;
  std::optional<std::string> tray_icon;  // absent: no tray icon
  bool global_page_interface = false;
  bool macos_private_api = false;
  bool gtk_application_id = false;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class WebviewRuntimeInstall { DownloadBootstrapper, EmbedBootstrapper, OfflineInstaller, Skip };

struct PackagingSettings {
  std::vector<std::filesystem::path> icons;
  std::string macos_minimum_system_version;
  bool macos_hardened_runtime = false;
  Size dmg_window_size;
  Point dmg_app_position;
  Point dmg_applications_link_position;
  std::optional<Point> dmg_window_position;
  std::optional<std::filesystem::path> dmg_background;
  std::string ios_minimum_system_version;
  std::uint32_t android_min_sdk_version = 0;
  std::optional<std::uint32_t> android_version_code;
  std::string rpm_release;
  std::uint32_t rpm_epoch = 0;
  WebviewRuntimeInstall windows_webview_install = WebviewRuntimeInstall::DownloadBootstrapper;
  bool windows_webview_install_silent = true;
  // Extra files to place in a package, source path to target path.
  std::map<std::filesystem::path, std::filesystem::path> deb_files, rpm_files, appimage_files, macos_files;
};

// Component name to its JSON settings; key order carries no meaning.
using PluginSettings = std::unordered_map<std::string, json::Value>;

struct AppConfig {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> main_binary_name;  // absent
  std::optional<std::string> schema;            // absent
  BuildSettings build;
  ApplicationSettings app;
  PackagingSettings packaging;
  PluginSettings plugins;
};

}  // namespace zek::window_shell

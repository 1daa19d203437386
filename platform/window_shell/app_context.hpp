#pragma once
// Everything the application is built from, in one record that the program hands whole to the
// shell: configuration document, package information, icons, permission tables, embedded files
// and page interface scripts.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/semver/semver.hpp"
#include "platform/window_shell/app_config.hpp"
#include "platform/window_shell/embedded_files.hpp"
#include "platform/window_shell/permission_tables.hpp"

namespace zek::window_shell {

struct PackageInfo {
  std::string name;
  semver::Version version;
  std::string_view authors;
  std::string_view description;
  std::string_view build_name;
};

// RGBA pixels, 8 bits each, not premultiplied, rows top to bottom.
struct Image {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AppContext {
  AppConfig config;
  PackageInfo package_info;
  std::optional<std::vector<std::uint8_t>> app_icon;
  std::optional<Image> default_window_icon;
  PagePermissionTables permissions;
  std::unique_ptr<EmbeddedFiles> embedded_files;
  std::optional<std::vector<std::string_view>> page_api_scripts;

  AppContext() = default;
  AppContext(AppContext&&) = default;
  AppContext& operator=(AppContext&&) = default;
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;
};

}  // namespace zek::window_shell

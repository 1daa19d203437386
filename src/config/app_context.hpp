#pragma once
// Everything the program carries from the moment it is built, in one record that start-up hands
// whole to the window shell.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/semver/semver.hpp"
#include "src/config/app_config.hpp"
#include "src/config/embedded_files.hpp"
#include "src/config/permissions.hpp"

namespace zek::config {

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

// 32 x 32 pixels from icons/32x32.png.
Image DEFAULT_WINDOW_ICON();

// Core page interface, link opener, update component, in that order.
std::vector<std::string_view> PAGE_API_SCRIPTS();

// Builds the record from the given embedded files. Reads no file, environment variable or
// argument.
AppContext generated_app_context(EmbeddedFileTable embedded_files);

}  // namespace zek::config

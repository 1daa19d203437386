#pragma once
// The program's built-in configuration, in the one record that start-up hands whole to the window
// shell.

#include <string_view>
#include <vector>

#include "platform/window_shell/app_context.hpp"
#include "src/config/app_config.hpp"
#include "src/config/embedded_files.hpp"
#include "src/config/permissions.hpp"

namespace zek::config {

using window_shell::AppContext;
using window_shell::Image;
using window_shell::PackageInfo;

// The package version parsed from its text. The version is fixed at build time, so a text that
// does not parse is a fault of the build: std::logic_error with "called `Result::unwrap()` on an
// `Err` value: " and the parser's error.
semver::Version package_version(std::string_view text);

// 32 x 32 pixels from icons/32x32.png.
Image DEFAULT_WINDOW_ICON();

// Core page interface, link opener, update component, in that order.
std::vector<std::string_view> PAGE_API_SCRIPTS();

// Builds the record from the given embedded files. Reads no file, environment variable or
// argument.
AppContext generated_app_context(EmbeddedFileTable embedded_files);

}  // namespace zek::config

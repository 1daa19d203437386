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

// 32 x 32 pixels from icons/32x32.png.
Image DEFAULT_WINDOW_ICON();

// Core page interface, link opener, update component, in that order.
std::vector<std::string_view> PAGE_API_SCRIPTS();

// Builds the record from the given embedded files. Reads no file, environment variable or
// argument.
AppContext generated_app_context(EmbeddedFileTable embedded_files);

}  // namespace zek::config

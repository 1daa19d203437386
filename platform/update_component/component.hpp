#pragma once
// The update component as the window shell registers it: named "updater", it reads its entry of
// the plugin settings when the application is built and keeps what it read.

#include "platform/window_shell/app.hpp"

namespace zek::update_component {

inline constexpr std::string_view kComponentName = "updater";

// initialize() gives std::any(std::shared_ptr<const UpdaterSettings>), or read_settings' error
// text. The component adds no page scripts.
window_shell::Component make_component();

}  // namespace zek::update_component

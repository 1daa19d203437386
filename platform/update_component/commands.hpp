#pragma once
// The update component's page commands, as pages would call them: "plugin:updater|" + name.

#include <string_view>

namespace zek::update_component {

inline constexpr std::string_view kFamilyKey = "updater";
inline constexpr std::string_view kCommands[] = {"check", "download", "download_and_install", "install"};

}  // namespace zek::update_component

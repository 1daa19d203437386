#pragma once
// The program's configuration document and its update settings.

#include "platform/json/json.hpp"
#include "platform/window_shell/app_config.hpp"

namespace zek::config {

using window_shell::AppConfig;

// The update component's settings: "dangerousInsecureTransportProtocol" (true), "endpoints" (a
// list of UPDATE_ENDPOINT) and "pubkey" (UPDATE_PUBKEY), in that order.
json::Value builtin_update_settings();

// The program's configuration document, with builtin_update_settings() under "updater".
AppConfig builtin_app_config();

}  // namespace zek::config

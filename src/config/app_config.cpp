/*
 * Builds the program's fixed configuration document in code, reading nothing from disk or the
 * environment: identity from AppIdentity, the frontend folder, packaging settings for each target
 * platform, the page interface switch, and the update component's settings under the "updater"
 * key. Each call builds a fresh record.
 */
#include "src/config/app_config.hpp"

#include "src/config/identity.hpp"

namespace zek::config {

json::Value builtin_update_settings() {
  json::Value settings = json::Value::object();
  settings["dangerousInsecureTransportProtocol"] = true;
  // The list always holds exactly one endpoint, the UPDATE_ENDPOINT build setting.
  settings["endpoints"] = json::Value::array({std::string(UPDATE_ENDPOINT)});
  settings["pubkey"] = std::string(UPDATE_PUBKEY);
  return settings;
}

AppConfig builtin_app_config() {
  AppConfig config;
  config.product_name = std::string(AppIdentity::product_name);
  config.version = std::string(AppIdentity::version);
  config.identifier = std::string(AppIdentity::identifier);

  // The path is kept relative, exactly as written here.
  config.build.frontend_source = std::filesystem::path("../dist");

  config.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                            "icons/icon.ico"};
  config.packaging.macos_minimum_system_version = "10.13";
  config.packaging.macos_hardened_runtime = true;
  config.packaging.dmg_window_size = {660, 400};
  config.packaging.dmg_app_position = {180, 170};
  config.packaging.dmg_applications_link_position = {480, 170};
  config.packaging.ios_minimum_system_version = "14.0";
  config.packaging.android_min_sdk_version = 24;
  config.packaging.rpm_release = "1";
  config.packaging.rpm_epoch = 0;
  config.packaging.windows_webview_install = window_shell::WebviewRuntimeInstall::DownloadBootstrapper;
  config.packaging.windows_webview_install_silent = true;

  // The security settings keep their defaults: no policy, no extra headers, no capability, the
  // plain page pattern, prototypes not frozen.
  config.app.global_page_interface = true;

  // The update settings are built afresh here, so each configuration gets its own copy of the JSON
  // value.
  config.plugins.emplace("updater", builtin_update_settings());
  return config;
}

}  // namespace zek::config

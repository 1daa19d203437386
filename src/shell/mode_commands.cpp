#include "src/shell/mode_commands.hpp"

#include "platform/url/utf8.hpp"
#include "platform/window_shell/app.hpp"
#include "src/shell/main_window.hpp"
#include "src/shell/start_page.hpp"

namespace zek::shell {
namespace {

std::string navigation_script(const ModeConfig& config) {
  if (config.mode == "local") return "window.location.replace('index.html');";
  // The address goes to the engine as stored, even when it is not an absolute URL.
  return "window.location.replace(" + json::quote(config.server_url) + ");";
}

// Only a main window that shows nothing but its own web view is navigated; while the panel view is
// open the configuration is stored and answered, and the window stays where it is. So it does for
// a javascript: address, which would run inside the settings page, with its command access,
// instead of leaving it.
std::expected<void, std::string> navigate_main_window(const window_shell::AppHandle& app, const ModeConfig& config) {
  if (config.mode == "server" && runs_in_current_page(config.server_url)) return {};
  auto main = app.get_webview(kMainLabel);
  if (!main) return {};
  auto window = app.get_window(main->window_label());
  if (!window) return {};
  for (const auto& webview : window->webviews())
    if (webview.label() != kMainLabel) return {};
  if (auto evaluated = main->eval(navigation_script(config)); !evaluated)
    return std::unexpected(evaluated.error().text());
  return {};
}

}  // namespace

void respond_mode_config(window_shell::Responder& responder, const std::expected<ModeConfig, std::string>& result) {
  if (result)
    responder.resolve(mode_config_value(*result));
  else
    responder.reject(result.error());
}

ModeConfig get_mode() { return load_mode_config(); }

std::expected<ModeConfig, std::string> set_mode(const window_shell::Call& call) {
  auto mode = window_shell::take_text(call, "mode");
  if (!mode) return std::unexpected(std::move(mode.error()));
  auto server_url = window_shell::take_optional_text(call, "serverUrl");
  if (!server_url) return std::unexpected(std::move(server_url.error()));

  ModeConfig config = load_mode_config();
  config.mode = *mode == "local" ? "local" : "server";
  if (*server_url && !(*server_url)->empty()) config.server_url = std::move(**server_url);

  if (auto stored = store_mode_config(config); !stored) return std::unexpected(std::move(stored.error()));
  if (auto navigated = navigate_main_window(call.webview.app(), config); !navigated)
    return std::unexpected(std::move(navigated.error()));
  return config;
}

std::string get_zek_home() { return url::utf8_lossy(zek_home_dir().native()); }

}  // namespace zek::shell

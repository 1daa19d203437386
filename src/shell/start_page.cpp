#include "src/shell/start_page.hpp"

#include "platform/url/url.hpp"
#include "src/config/identity.hpp"

namespace zek::shell {

window_shell::StartPage choose_start_page(const ModeConfig& config) {
  if (config.mode != "server") return window_shell::AppPath{"index.html"};
  if (auto configured = url::parse(config.server_url)) return *configured;
  // The built-in address always parses; a refused address falls back to it without a word.
  return *url::parse(config::DEFAULT_SERVER_URL);
}

}  // namespace zek::shell

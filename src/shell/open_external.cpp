#include "src/shell/open_external.hpp"

#include "platform/link_opener/link_opener.hpp"
#include "src/shell/command_task.hpp"
#include "src/shell/http_address.hpp"

namespace zek::shell {
namespace {

std::expected<void, std::string> open_address(const window_shell::Call& call) {
  auto url = window_shell::take_text(call, "url");
  if (!url) return std::unexpected(std::move(url.error()));
  if (!is_http_address(*url)) return std::unexpected(std::string(kOnlyHttpAddresses));
  // Not parsed, trimmed or normalised: the desktop gets what the page gave.
  return link_opener::open_url(*url);
}

}  // namespace

void open_external(window_shell::Call call) { respond_null_or_error(call.responder, open_address(call)); }

}  // namespace zek::shell

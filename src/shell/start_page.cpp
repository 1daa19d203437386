#include "src/shell/start_page.hpp"

#include "platform/url/code_points.hpp"
#include "platform/url/url.hpp"
#include "src/config/identity.hpp"

namespace zek::shell {
namespace {

// The scheme that the basic URL parser (https://url.spec.whatwg.org/#concept-basic-url-parser)
// finds in the address, in lower case; empty when it finds none (a relative reference). Read on
// its own rather than by a whole parse, so that an address that fails later in the parser, or
// that another parser might take where ours does not, is judged by its scheme all the same.
std::string address_scheme(std::string_view input) {
  // Steps 1 to 3: leading and trailing C0 controls and spaces are dropped, ASCII tabs and newlines
  // anywhere are removed.
  auto c0_control_or_space = [](char c) { return url::is_c0_control_or_space(static_cast<unsigned char>(c)); };
  while (!input.empty() && c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && c0_control_or_space(input.back())) input.remove_suffix(1);
  // Scheme start state and scheme state: an ASCII alpha, then ASCII alphanumerics, "+", "-" and
  // ".", up to the first ":".
  std::string scheme;
  for (unsigned char c : input) {
    if (url::is_ascii_tab_or_newline(c)) continue;
    if (c == ':') return scheme;
    const bool allowed =
        url::is_ascii_alpha(c) || (!scheme.empty() && (url::is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.'));
    if (!allowed) return {};
    scheme += static_cast<char>(url::to_ascii_lower(c));
  }
  return {};
}

}  // namespace

bool runs_in_current_page(std::string_view address) { return address_scheme(address) == "javascript"; }

window_shell::StartPage choose_start_page(const ModeConfig& config) {
  if (config.mode != "server") return window_shell::AppPath{"index.html"};
  // A javascript: address opens no page; like an address that does not parse, it falls back.
  if (!runs_in_current_page(config.server_url))
    if (auto configured = url::parse(config.server_url)) return *configured;
  // The built-in address always parses; a refused address falls back to it without a word.
  return *url::parse(config::DEFAULT_SERVER_URL);
}

}  // namespace zek::shell

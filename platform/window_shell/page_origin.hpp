#pragma once
// Which page a call comes from, decided from the web view that received it and the address it
// committed, never from what the message says.

#include <string>
#include <string_view>

#include "platform/window_shell/permission_tables.hpp"

namespace zek::window_shell {

struct WebViewState;

inline constexpr std::string_view kLocalScheme = "zek";
inline constexpr std::string_view kLocalBase = "zek://localhost/";

// A view of the web view that a call came from, for the length of the call's checks.
struct CallingPage {
  bool local = false;
  std::string_view url;  // the committed address
  std::string_view window_label;
  std::string_view webview_label;
};

// An address served by the local scheme for embedded pages: zek://localhost/...
bool is_local_page_address(std::string_view address);

// Decided once, when a document commits: local only for a document that the local scheme itself
// served at a local address, in a web view that is not a child web view. An error page that the
// engine commits at a local address (after a redirect from a remote request, say) is not local.
void decide_page_origin(WebViewState& webview);

CallingPage calling_page(const WebViewState& webview);

// Whether the grants admit the command for the page: a denied entry that holds refuses it; the
// program's own commands need no grant from local pages unless the application has a manifest of
// its own; everything else needs an allowed entry that holds.
bool grants_admit(const CommandGrants& grants, std::string_view command, const CallingPage& page);

// The key a command's global scope stands under: its family name for a family command
// ("plugin:opener|open_url" gives "opener"), kAppAclKey for one of the program's own.
std::string_view global_scope_key(std::string_view command);

// The global scope of a command that takes scope arguments, or null when the grants give none.
const Scope* global_scope(const CommandGrants& grants, std::string_view command);

// "*" stands for any run of characters, everything else for itself.
bool matches_pattern(std::string_view pattern, std::string_view text);

}  // namespace zek::window_shell

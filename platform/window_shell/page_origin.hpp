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

struct CallingPage {
  bool local = false;
  std::string url;  // the committed address
  std::string window_label;
  std::string webview_label;
};

// An address served by the local scheme for embedded pages: zek://localhost/...
bool is_local_page_address(std::string_view address);

// Local only for a document of the local scheme in a web view that is not a child web view.
CallingPage calling_page(const WebViewState& webview);

// Whether the grants admit the command for the page: a denied entry that holds refuses it; the
// program's own commands need no grant from local pages unless the application has a manifest of
// its own; everything else needs an allowed entry that holds.
bool grants_admit(const CommandGrants& grants, std::string_view command, const CallingPage& page);

// "*" stands for any run of characters, everything else for itself.
bool matches_pattern(std::string_view pattern, std::string_view text);

}  // namespace zek::window_shell

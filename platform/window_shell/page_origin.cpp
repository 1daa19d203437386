/*
 * Decides and checks where a call comes from. At commit, decide_page_origin marks a web view local
 * from its committed address and main-resource response, and calling_page views those facts.
 * grants_admit then weighs them against the denied and allowed tables, whose entries name an
 * origin, remote URL patterns and label patterns.
 */
#include "platform/window_shell/page_origin.hpp"

#include <algorithm>

#include "platform/url/url.hpp"
#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/local_scheme.hpp"

namespace zek::window_shell {

bool is_local_page_address(std::string_view address) {
  auto url = url::parse(address);
  return url && url->scheme() == kLocalScheme && url->hostname() == "localhost" && url->port().empty() &&
         url->username().empty() && url->password().empty();
}

namespace {

// The main resource is a response of the local scheme: at a local address, with the scheme's
// status. An error page that the engine commits at a local address has its own main resource.
bool served_by_local_scheme(WebKitWebView* view) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  const char* address = response ? webkit_uri_response_get_uri(response) : nullptr;
  return address && is_local_page_address(address) && webkit_uri_response_get_status_code(response) == kServedStatus;
}

}  // namespace

void decide_page_origin(WebViewState& webview) {
  webview.committed_local = !webview.is_child && webview.view && is_local_page_address(webview.committed_uri) &&
                            served_by_local_scheme(webview.view);
}

CallingPage calling_page(const WebViewState& webview) {
  return CallingPage{
      .local = webview.committed_local,
      .url = webview.committed_uri,
      .window_label = webview.window_label,
      .webview_label = webview.label,
  };
}

// For "a*c" and "abbc": "a" matches "a", and the star records text position 1. "c" then fails
// against each "b", and each failure restarts after the star one character further on. The final
// "c" matches, so true follows. Empty text matches only a pattern of stars or an empty one.
bool matches_pattern(std::string_view pattern, std::string_view text) {
  // Greedy matching with one backtrack point, enough for "*" alone.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

// What a family command's full name starts with; the program's own commands have no prefix.
constexpr std::string_view kFamilyPrefix = "plugin:";

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::ranges::any_of(patterns, [&](const std::string& pattern) { return matches_pattern(pattern, text); });
}

// A local entry needs a local page, and a remote entry needs a non-local page whose URL matches
// one of its patterns. Either way, one matching window label or web view label is then enough.
bool entry_holds(const GrantEntry& entry, const CallingPage& page) {
  if (entry.origin == GrantEntry::Origin::Local) {
    if (!page.local) return false;
  } else if (page.local || !any_matches(entry.remote_urls, page.url)) {
    return false;
  }
  return any_matches(entry.window_labels, page.window_label) || any_matches(entry.webview_labels, page.webview_label);
}

bool some_entry_holds(const std::map<std::string, std::vector<GrantEntry>>& table, std::string_view command,
                      const CallingPage& page) {
  auto found = table.find(std::string(command));
  if (found == table.end()) return false;
  return std::ranges::any_of(found->second, [&](const GrantEntry& entry) { return entry_holds(entry, page); });
}

}  // namespace

bool grants_admit(const CommandGrants& grants, std::string_view command, const CallingPage& page) {
  // A denial that holds wins over any allowance, including the manifest-free pass for the
  // program's own commands.
  if (some_entry_holds(grants.denied_commands, command, page)) return false;
  bool program_command = !command.starts_with(kFamilyPrefix);
  if (program_command && page.local && !grants.has_app_manifest) return true;
  return some_entry_holds(grants.allowed_commands, command, page);
}

std::string_view global_scope_key(std::string_view command) {
  if (!command.starts_with(kFamilyPrefix)) return kAppAclKey;
  command.remove_prefix(kFamilyPrefix.size());
  // Without a "|", the whole rest is the key: "plugin:fs" gives "fs".
  return command.substr(0, command.find('|'));
}

const Scope* global_scope(const CommandGrants& grants, std::string_view command) {
  auto found = grants.global_scopes.find(std::string(global_scope_key(command)));
  // The pointer points into grants, so it lives no longer than they do.
  return found == grants.global_scopes.end() ? nullptr : &found->second;
}

}  // namespace zek::window_shell

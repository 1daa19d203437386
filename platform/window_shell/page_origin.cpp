#include "platform/window_shell/page_origin.hpp"

#include <algorithm>

#include "platform/url/url.hpp"
#include "platform/window_shell/app_state.hpp"

namespace zek::window_shell {

bool is_local_page_address(std::string_view address) {
  auto url = url::parse(address);
  return url && url->scheme() == kLocalScheme && url->hostname() == "localhost" && url->port().empty() &&
         url->username().empty() && url->password().empty();
}

CallingPage calling_page(const WebViewState& webview) {
  return CallingPage{
      .local = !webview.is_child && is_local_page_address(webview.committed_uri),
      .url = webview.committed_uri,
      .window_label = webview.window_label,
      .webview_label = webview.label,
  };
}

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

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::ranges::any_of(patterns, [&](const std::string& pattern) { return matches_pattern(pattern, text); });
}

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
  if (some_entry_holds(grants.denied_commands, command, page)) return false;
  bool program_command = !command.starts_with("plugin:");
  if (program_command && page.local && !grants.has_app_manifest) return true;
  return some_entry_holds(grants.allowed_commands, command, page);
}

}  // namespace zek::window_shell

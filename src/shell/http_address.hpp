#pragma once
// The one address test of the commands that take a web address from a page.

#include <string_view>

namespace zek::shell {

inline constexpr std::string_view kOnlyHttpAddresses = "仅支持 http(s) 链接";

// The text's first bytes are "http://" or "https://", byte for byte: nothing is trimmed and case
// matters, so "HTTP://host" and " http://host" fail while "http://" alone passes.
inline bool is_http_address(std::string_view text) {
  return text.starts_with("http://") || text.starts_with("https://");
}

}  // namespace zek::shell

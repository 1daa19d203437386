#pragma once
// The native side of the command bridge: one checkpoint for every page message.

#include <memory>
#include <string_view>

namespace zek::window_shell {

struct WebViewState;

// The name of the script message handler pages post to (window.webkit.messageHandlers.zek).
inline constexpr const char* kMessageHandlerName = "zek";

// On the main thread, in this order: parse, key, origin and grants, dispatch. A message that does
// not parse or carries a wrong key gets no answer, ever.
void handle_page_message(const std::shared_ptr<WebViewState>& webview, std::string_view text);

}  // namespace zek::window_shell

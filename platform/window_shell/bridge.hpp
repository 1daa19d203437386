#pragma once
// The native side of the command bridge: one checkpoint for every page message.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <memory>

namespace zek::window_shell {

struct WebViewState;

// The script world of the client's own: the bridge's own half runs there, in the main frame alone,
// and only there is the message handler (window.webkit.messageHandlers.zek) visible.
inline constexpr const char* kBridgeWorld = "zek-bridge";
inline constexpr const char* kMessageHandlerName = "zek";

// The longest message the bridge reads, in UTF-16 code units as JavaScript counts them: far above
// any real call, whose few arguments are small. Longer ones are dropped unread.
inline constexpr std::size_t kMaxMessageLength = std::size_t{1} << 20;

// Gives a web view's user content the bridge's own half and its message handler. Every message
// is handled on the main thread, in this order: size, form, key, origin and grants, dispatch. A
// message that fails one of the first three gets no answer, ever.
void install_bridge(WebKitUserContentManager* content, const std::shared_ptr<WebViewState>& webview);

// A new document has committed in the web view: its origin is decided once, and the replies held
// for the document before it go.
void bridge_document_committed(WebViewState& webview);

}  // namespace zek::window_shell

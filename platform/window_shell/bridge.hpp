#pragma once
// The native side of the command bridge: one checkpoint for every page message.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/window_shell/call.hpp"

namespace zek::window_shell {

struct WebViewState;

// The name of the script message handler pages post to (window.webkit.messageHandlers.zek).
inline constexpr const char* kMessageHandlerName = "zek";

struct PageMessage {
  std::string id;
  std::string command;
  std::string key;
  std::variant<json::Value, Bytes> arguments;
};

// A message is one JSON object with exactly the members "id" (a short text), "cmd", "key" and
// either "args" (any JSON value) or "bytes" (base64), each given once.
std::optional<PageMessage> parse_page_message(std::string_view text);

// On the main thread, in this order: parse, key, origin and grants, dispatch. A message that does
// not parse or carries a wrong key gets no answer, ever.
void handle_page_message(const std::shared_ptr<WebViewState>& webview, std::string_view text);

}  // namespace zek::window_shell

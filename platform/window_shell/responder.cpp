#include "platform/window_shell/answer_channel.hpp"

#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/script_literal.hpp"

namespace zek::window_shell {

Responder::Channel::Channel(std::shared_ptr<WebViewState> webview, std::string call_id)
    : webview_(std::move(webview)), call_id_(std::move(call_id)) {}

void Responder::Channel::resolve(const json::Value& value) { deliver(true, script_literal(value)); }

void Responder::Channel::resolve(const json::OrderedValue& value) {
  deliver(true, script_literal<json::OrderedValue>(value));
}

void Responder::Channel::reject(const std::string& text) { deliver(false, script_literal(json::Value(text))); }

void Responder::Channel::deliver(bool resolved, std::string literal) {
  if (answered_.exchange(true)) return;
  // The page settles its pending call; a document that has no call of this id (it navigated
  // away) ignores the answer.
  std::string script = "window.__ZEK_BRIDGE__.__answer(" + script_literal(json::Value(call_id_)) + "," +
                       (resolved ? "true," : "false,") + literal + ");";
  // After the event loop has ended there is no page left to answer.
  (void)WebView(webview_).eval(std::move(script));
}

Responder::Responder(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

Responder::~Responder() = default;

void Responder::resolve(json::Value value) {
  if (channel_) channel_->resolve(value);
}

void Responder::resolve_ordered(const json::OrderedValue& value) {
  if (channel_) channel_->resolve(value);
}

void Responder::reject(std::string text) {
  if (channel_) channel_->reject(text);
}

}  // namespace zek::window_shell

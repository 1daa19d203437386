#include "platform/window_shell/answer_channel.hpp"

#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/main_thread.hpp"
#include "platform/window_shell/script_literal.hpp"

namespace zek::window_shell {
namespace {

std::string flagged(char flag, std::string json) {
  json.insert(json.begin(), flag);
  return json;
}

}  // namespace

Responder::Channel::Channel(std::shared_ptr<WebViewState> webview, ScriptReply reply)
    : webview_(std::move(webview)), reply_(std::move(reply)) {}

Responder::Channel::~Channel() {
  if (answered_) return;
  // After the event loop has ended there is no document left to keep waiting.
  (void)run_on_main(*webview_->app, [webview = webview_, reply = std::move(reply_)]() mutable {
    if (webview->view) webview->held_replies.hold(std::move(reply));
  });
}

void Responder::Channel::answer(std::string text) {
  if (answered_.exchange(true)) return;
  // A document that has since been replaced never sees the answer: the reply belongs to the one
  // that called.
  (void)run_on_main(*webview_->app, [reply = std::move(reply_), text = std::move(text)]() mutable {
    std::move(reply).answer(text);
  });
}

Responder::Responder(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

Responder::~Responder() = default;

void Responder::resolve(json::Value value) {
  if (channel_) channel_->answer(flagged('+', script_literal(value)));
}

void Responder::resolve_ordered(const json::OrderedValue& value) {
  if (channel_) channel_->answer(flagged('+', script_literal<json::OrderedValue>(value)));
}

void Responder::reject(std::string text) {
  if (channel_) channel_->answer(flagged('-', script_literal(json::Value(std::move(text)))));
}

}  // namespace zek::window_shell

#pragma once
// The bridge's side of a responder: where one page call's answer goes.

#include <atomic>
#include <memory>
#include <string>

#include "platform/window_shell/bridge_reply.hpp"
#include "platform/window_shell/call.hpp"

namespace zek::window_shell {

struct WebViewState;

class Responder::Channel {
 public:
  Channel(std::shared_ptr<WebViewState> webview, ScriptReply reply);
  // A call left unanswered stays pending: its reply is held for as long as its document lives.
  ~Channel();

  // From any thread. The first answer goes to the document that called; later ones are dropped.
  // "+" and the value's JSON text resolve the call, "-" and an error text's JSON string reject it.
  void answer(std::string text);

 private:
  std::shared_ptr<WebViewState> webview_;
  ScriptReply reply_;  // moved out by the first answer, or by the destructor
  std::atomic<bool> answered_ = false;
};

}  // namespace zek::window_shell

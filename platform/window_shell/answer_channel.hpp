#pragma once
// The bridge's side of a responder: where one page call's answer goes.

#include <atomic>
#include <memory>
#include <string>

#include "platform/window_shell/call.hpp"

namespace zek::window_shell {

struct WebViewState;

class Responder::Channel {
 public:
  Channel(std::shared_ptr<WebViewState> webview, std::string call_id);

  // The first answer goes to the page that called; later ones are dropped.
  void resolve(const json::Value& value);
  void resolve(const json::OrderedValue& value);
  void reject(const std::string& text);

 private:
  void deliver(bool resolved, std::string literal);

  std::shared_ptr<WebViewState> webview_;
  std::string call_id_;
  std::atomic<bool> answered_ = false;
};

}  // namespace zek::window_shell

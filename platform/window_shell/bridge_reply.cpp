/*
 * Owns WebKit reply references, answering each once or parking it unanswered, and drops a
 * reference only on the main thread.
 */
#include "platform/window_shell/bridge_reply.hpp"

#include <utility>

#include "platform/window_shell/main_thread.hpp"

namespace zek::window_shell {

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply) : reply_(webkit_script_message_reply_ref(reply)) {}

ScriptReply::ScriptReply(ScriptReply&& other) noexcept : reply_(std::exchange(other.reply_, nullptr)) {}

ScriptReply& ScriptReply::operator=(ScriptReply&& other) noexcept {
  if (this != &other) {
    release();
    reply_ = std::exchange(other.reply_, nullptr);
  }
  return *this;
}

ScriptReply::~ScriptReply() { release(); }

void ScriptReply::release() {
  if (reply_ && on_main_thread()) webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
}

// A moved-from reply has no handle and answers nothing; after answering, the reference is dropped
// at once.
void ScriptReply::answer(const std::string& text) && {
  if (!reply_) return;
  webkit_script_message_reply_return_error_message(reply_, text.c_str());
  release();
}

void HeldReplies::hold(ScriptReply reply) {
  // Dropping the oldest releases its reference, which settles that message's Promise with
  // undefined.
  if (replies_.size() == kBound) replies_.pop_front();
  replies_.push_back(std::move(reply));
}

void HeldReplies::release() { replies_.clear(); }

}  // namespace zek::window_shell

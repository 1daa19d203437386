#include "platform/window_shell/bridge_reply.hpp"

#include <utility>

#include "platform/window_shell/main_thread.hpp"

namespace zek::window_shell {

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

ScriptReply::ScriptReply(ScriptReply&& other) noexcept
    : reply_(std::exchange(other.reply_, nullptr)), context_(std::exchange(other.context_, nullptr)) {}

ScriptReply& ScriptReply::operator=(ScriptReply&& other) noexcept {
  if (this != &other) {
    release();
    reply_ = std::exchange(other.reply_, nullptr);
    context_ = std::exchange(other.context_, nullptr);
  }
  return *this;
}

ScriptReply::~ScriptReply() { release(); }

void ScriptReply::release() {
  if (!reply_ || !on_main_thread()) return;
  webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
  g_object_unref(std::exchange(context_, nullptr));
}

void ScriptReply::answer(const std::string& text) && {
  if (!reply_) return;
  JSCValue* value = jsc_value_new_string(context_, text.c_str());
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
  release();
}

void HeldReplies::hold(ScriptReply reply) {
  if (replies_.size() == kBound) replies_.pop_front();
  replies_.push_back(std::move(reply));
}

void HeldReplies::release() { replies_.clear(); }

}  // namespace zek::window_shell

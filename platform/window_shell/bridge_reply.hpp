#pragma once
// The engine's reply handles of page messages: each settles the Promise of the postMessage call
// in the bridge's own half that sent its message.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <deque>
#include <string>

namespace zek::window_shell {

// One message's reply. WebKit objects belong to the main thread: a reply may be moved anywhere,
// but it is answered and let go there (one let go elsewhere, which happens only once the event
// loop has ended, is left to the process's end).
class ScriptReply {
 public:
  explicit ScriptReply(WebKitScriptMessageReply* reply);  // takes a reference
  ScriptReply(ScriptReply&& other) noexcept;
  ScriptReply& operator=(ScriptReply&& other) noexcept;
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;
  ~ScriptReply();

  // Main thread. The text travels as the message of the Promise's rejection, which costs the
  // engine half of what a reply with a value costs; the bridge's own half takes a rejection whose
  // message begins with "+" or "-" for an answer.
  void answer(const std::string& text) &&;

 private:
  void release();

  WebKitScriptMessageReply* reply_ = nullptr;
};

// Replies that must never be answered, kept for as long as the document that sent them lives: a
// reply let go settles its Promise at once (with undefined, which the bridge's own half takes for
// no answer). Main thread only.
class HeldReplies {
 public:
  // Beyond the bound the oldest goes.
  static constexpr std::size_t kBound = 256;

  void hold(ScriptReply reply);
  void release();  // the document is gone

 private:
  std::deque<ScriptReply> replies_;
};

}  // namespace zek::window_shell

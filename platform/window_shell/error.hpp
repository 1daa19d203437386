#pragma once

#include <expected>
#include <string>

namespace zek::window_shell {

// An error of the window shell. text() is what callers show: a failure of the event loop reads
// "runtime error: failed to send message to the webview"; a taken label reads
// "a webview with label `zek-panel` already exists".
struct Error {
  enum class Kind {
    Runtime,           // the event loop refused or could not carry out a request
    WebviewLabelTaken,
    WindowLabelTaken,
    Setup,             // building the application failed
  };
  Kind kind = Kind::Runtime;
  std::string message;

  std::string text() const { return kind == Kind::Runtime ? "runtime error: " + message : message; }
};

template <class T>
using Result = std::expected<T, Error>;

inline constexpr const char* kFailedToSendMessage = "failed to send message to the webview";

}  // namespace zek::window_shell

#pragma once
// A page command as the bridge hands it to the command handler, the way it is answered, and the
// argument taking that every command shares.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/json.hpp"
#include "platform/window_shell/window.hpp"

namespace zek::window_shell {

// Answers one call exactly once, from any thread. Moving it moves the duty to answer; a
// responder dropped without an answer leaves the page's call pending.
class Responder {
 public:
  class Channel;  // the bridge's side, defined by the window shell
  explicit Responder(std::shared_ptr<Channel> channel);
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(json::Value value);  // the page's Promise resolves with the value
  // The same, with the object members in the order they were added.
  void resolve_ordered(const json::OrderedValue& value);
  void reject(std::string text);  // the page's Promise rejects with the text itself

 private:
  std::shared_ptr<Channel> channel_;
};

using Bytes = std::vector<std::uint8_t>;

struct Call {
  std::string command;
  std::variant<json::Value, Bytes> arguments;  // JSON, or raw bytes when the page sent a typed array
  WebView webview;                             // the web view that sent the call
  Responder responder;
};

// Argument taking. Errors read "invalid args `KEY` for command `NAME`: DETAIL".
std::expected<std::string, std::string> take_text(const Call& call, std::string_view key);
std::expected<std::optional<std::string>, std::string> take_optional_text(const Call& call,
                                                                          std::string_view key);
std::expected<std::optional<bool>, std::string> take_optional_bool(const Call& call, std::string_view key);
std::expected<double, std::string> take_f64(const Call& call, std::string_view key);

}  // namespace zek::window_shell

#pragma once
// The form of a page message: what the bridge reads before it checks anything else.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/window_shell/call.hpp"

namespace zek::window_shell {

// How deeply arrays and objects may nest in a message: far beyond any real call, whose few
// arguments are flat, and shallow enough that copying or writing a value (which recurses once per
// level) is safe.
inline constexpr std::size_t kMaxMessageDepth = 256;

struct PageMessage {
  std::string command;
  std::string key;
  std::variant<json::Value, Bytes> arguments;
};

// A message is one JSON object with exactly the members "key", "cmd" (texts) and either "args"
// (any JSON value; the whole nested at most kMaxMessageDepth deep) or "bytes" (base64), each given
// once. An escaped lone UTF-16 surrogate reads as U+FFFD: pages' strings may hold one, and
// JSON.stringify writes it as an escape.
std::optional<PageMessage> parse_page_message(std::string_view text);

// The text with every escape of a lone surrogate ("\ud83d" with no low half after it, or a low
// half alone) written as "\ufffd": the text itself when it holds none, else a copy in `storage`.
std::string_view with_lone_surrogates_replaced(std::string_view text, std::string& storage);

}  // namespace zek::window_shell

#include "platform/window_shell/bridge.hpp"

#include <glib.h>

#include <cstdio>
#include <exception>

#include "platform/window_shell/answer_channel.hpp"
#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/bridge_key.hpp"
#include "platform/window_shell/events.hpp"
#include "platform/window_shell/page_origin.hpp"

namespace zek::window_shell {
namespace {

bool is_base64(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    char c = text[i];
    if (!g_ascii_isalnum(c) && c != '+' && c != '/') return false;
  }
  return true;
}

std::optional<Bytes> decode_base64(const std::string& text) {
  if (!is_base64(text)) return std::nullopt;
  if (text.empty()) return Bytes{};
  gsize length = 0;
  guchar* decoded = g_base64_decode(text.c_str(), &length);
  Bytes bytes(decoded, decoded + length);
  g_free(decoded);
  return bytes;
}

void report(const char* line) { std::fputs(line, stderr); }

}  // namespace

std::optional<PageMessage> parse_page_message(std::string_view text) {
  auto document = json::parse_document(text);
  if (!document || !document->value.is_object()) return std::nullopt;
  const auto& keys = document->top_level_keys;
  const auto& object = document->value;
  // Four distinct members: duplicates would have left fewer in the object.
  if (keys.size() != 4 || object.size() != 4) return std::nullopt;
  bool has_args = object.contains("args"), has_bytes = object.contains("bytes");
  for (const char* name : {"id", "cmd", "key"})
    if (!object.contains(name) || !object[name].is_string()) return std::nullopt;
  if (has_args == has_bytes) return std::nullopt;

  PageMessage message;
  message.id = object["id"].get<std::string>();
  if (message.id.empty() || message.id.size() > 64) return std::nullopt;
  message.command = object["cmd"].get<std::string>();
  message.key = object["key"].get<std::string>();
  if (has_args) {
    message.arguments = object["args"];
  } else {
    if (!object["bytes"].is_string()) return std::nullopt;
    auto bytes = decode_base64(object["bytes"].get<std::string>());
    if (!bytes) return std::nullopt;
    message.arguments = std::move(*bytes);
  }
  return message;
}

void handle_page_message(const std::shared_ptr<WebViewState>& webview, std::string_view text) {
  auto message = parse_page_message(text);
  if (!message) {
    report("the bridge ignored a page message that is not a well-formed call\n");
    return;
  }
  AppState& app = *webview->app;
  if (!bridge_keys_match(app.bridge_key, message->key)) {
    report("the bridge ignored a page call whose key does not match this run's bridge key\n");
    return;
  }

  auto channel = std::make_shared<Responder::Channel>(webview, std::move(message->id));
  std::string command = message->command;
  if (!grants_admit(app.context.permissions.grants, command, calling_page(*webview))) {
    channel->reject("Command " + command + " not allowed by ACL");
    return;
  }

  Call call{std::move(message->command), std::move(message->arguments), WebView(webview), Responder(channel)};
  bool taken = false;
  try {
    if (command.starts_with("plugin:"))
      taken = handle_event_command(call, webview);
    else if (app.command_handler)
      taken = app.command_handler(call);
  } catch (const std::exception& failure) {
    // The call stays unanswered, as a task's would; the event loop goes on.
    std::string line = "thread 'main' panicked while handling the page command `" + command + "`:\n" +
                       failure.what() + "\n";
    report(line.c_str());
    return;
  }
  if (!taken) channel->reject("Command " + command + " not found");
}

}  // namespace zek::window_shell

#include "platform/window_shell/bridge.hpp"

#include <cstdio>
#include <exception>

#include "platform/window_shell/answer_channel.hpp"
#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/bridge_key.hpp"
#include "platform/window_shell/bridge_message.hpp"
#include "platform/window_shell/events.hpp"
#include "platform/window_shell/page_origin.hpp"

namespace zek::window_shell {
namespace {

void report(const char* line) { std::fputs(line, stderr); }

}  // namespace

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

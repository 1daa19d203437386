/*
 * Checks each message a page posts through WebKit and passes only the ones that hold up to the
 * command handlers. The signal callback hands the value to handle_page_message, which reads it
 * (length, then form) and then checks the bridge key. A message failing any of these has its reply
 * parked in the web view's held replies, so the page's Promise stays pending until
 * bridge_document_committed lets them go. Passing messages reach dispatch, which checks the
 * calling page's grants and routes the command, answering through Responders that share one
 * channel.
 */
#include "platform/window_shell/bridge.hpp"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "platform/window_shell/answer_channel.hpp"
#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/bridge_key.hpp"
#include "platform/window_shell/bridge_message.hpp"
#include "platform/window_shell/events.hpp"
#include "platform/window_shell/gtk_ptr.hpp"
#include "platform/window_shell/page_origin.hpp"
#include "platform/window_shell/page_reports.hpp"
#include "platform/window_shell/page_scripts.hpp"

namespace zek::window_shell {
namespace {

void report(const std::string& line) { std::fputs(line.c_str(), stderr); }

void report_too_long(WebViewState& webview, double length) {
  report_from_page(webview, PageReportKind::OverlongMessage,
                   "the bridge dropped a page message of " + std::to_string(static_cast<unsigned long long>(length)) +
                       " characters unread: more than " + std::to_string(kMaxMessageLength));
}

// How long a string is, without copying it out of the engine.
double string_length(JSCValue* text) {
  GObjectPtr<JSCValue> length(jsc_value_object_get_property(text, "length"));
  return jsc_value_to_double(length.get());
}

// The call a message makes, or nothing (and a report) when it is none to read.
std::optional<PageMessage> read_message(WebViewState& webview, JSCValue* value) {
  // The bridge's own half sends a message that is too long as its length alone.
  if (jsc_value_is_number(value)) {
    report_too_long(webview, jsc_value_to_double(value));
    return std::nullopt;
  }
  std::optional<PageMessage> message;
  if (jsc_value_is_string(value)) {
    // The length is checked before the conversion below, so a string of 2,000,000 units is
    // reported and dropped without ever being copied into native memory.
    if (double length = string_length(value); length > kMaxMessageLength) {
      report_too_long(webview, length);
      return std::nullopt;
    }
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    message = parse_page_message(std::string_view(data ? data : "", size));
    g_bytes_unref(bytes);
  }
  // Also reached for a value that is neither number nor string, such as an object, since message
  // is then still empty.
  if (!message)
    report_from_page(webview, PageReportKind::MalformedMessage,
                     "the bridge ignored a page message that is not a well-formed call");
  return message;
}

void dispatch(const std::shared_ptr<WebViewState>& webview, PageMessage message, ScriptReply reply) {
  AppState& app = *webview->app;
  auto channel = std::make_shared<Responder::Channel>(webview, std::move(reply));
  // The grant check comes before any handler sees the call, so a command the calling page is not
  // granted is refused without being looked up.
  if (!grants_admit(app.context.permissions.grants, message.command, calling_page(*webview))) {
    Responder(channel).reject("Command " + message.command + " not allowed by ACL");
    return;
  }

  // The name is copied because the next line moves it into the Call, and both the panic report and
  // the not-found rejection still need it afterwards.
  std::string command = message.command;
  Call call{std::move(message.command), std::move(message.arguments), WebView(webview), Responder(channel)};
  bool taken = false;
  try {
    // Names beginning with "plugin:" go to the event commands; all others go to the application's
    // handler, and with none set the command counts as not taken.
    if (command.starts_with("plugin:"))
      taken = handle_event_command(call, webview);
    else if (app.command_handler)
      taken = app.command_handler(call);
  } catch (const std::exception& failure) {
    // The call stays unanswered, as a task's would; the event loop goes on.
    report("thread 'main' panicked while handling the page command `" + command + "`:\n" + failure.what() + "\n");
    return;
  }
  if (!taken) Responder(channel).reject("Command " + command + " not found");
}

void handle_page_message(const std::shared_ptr<WebViewState>& webview, JSCValue* value, ScriptReply reply) {
  auto message = read_message(*webview, value);
  if (message && !bridge_keys_match(webview->app->bridge_key, message->key)) {
    report_from_page(*webview, PageReportKind::WrongKey,
                     "the bridge ignored a page call whose key does not match this run's bridge key");
    message.reset();
  }
  if (!message) {
    webview->held_replies.hold(std::move(reply));
    return;
  }
  dispatch(webview, std::move(*message), std::move(reply));
}

gboolean on_script_message_with_reply_received(WebKitUserContentManager*, JSCValue* value,
                                               WebKitScriptMessageReply* reply, gpointer data) {
  const auto& webview = *static_cast<std::shared_ptr<WebViewState>*>(data);
  handle_page_message(webview, value, ScriptReply(reply));
  return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* content, const std::shared_ptr<WebViewState>& webview) {
  std::string source = bridge_world_script(webview->app->bridge_key);
  // Injected before any script of the document runs, in the top frame alone, with this run's key
  // written into its source.
  WebKitUserScript* script =
      webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  std::string signal = std::string("script-message-with-reply-received::") + kMessageHandlerName;
  // Connected before the handler is registered on the next line, so the callback is in place
  // before the page can post to it.
  connect_owned(content, signal.c_str(), G_CALLBACK(on_script_message_with_reply_received), webview);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandlerName, kBridgeWorld);
}

void bridge_document_committed(WebViewState& webview) {
  // The origin is decided first; letting the held replies go then settles every Promise the
  // previous document left pending.
  decide_page_origin(webview);
  webview.held_replies.release();
}

}  // namespace zek::window_shell

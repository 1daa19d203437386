/*
 * EventRegistry keeps one mutex-guarded list of listeners across all web views, and each listener
 * holds its web view through a shared_ptr. handle_event_command turns page calls into listen or
 * unlisten on that registry. listeners_of hands back copies, so a caller can run
 * event_delivery_script outside the lock.
 */
#include "platform/window_shell/events.hpp"

#include <algorithm>
#include <cmath>

#include "platform/json/json.hpp"
#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/call.hpp"
#include "platform/window_shell/script_literal.hpp"

namespace zek::window_shell {

std::uint32_t EventRegistry::listen(std::shared_ptr<WebViewState> webview, std::string event, std::uint32_t handler) {
  std::lock_guard guard(lock_);
  // Ids start at 1 and are shared across all web views and events.
  std::uint32_t id = next_id_++;
  listeners_.push_back(Listener{std::move(webview), std::move(event), id, handler});
  return id;
}

void EventRegistry::unlisten(const WebViewState& webview, std::string_view event, std::uint32_t id) {
  std::lock_guard guard(lock_);
  std::erase_if(listeners_, [&](const Listener& listener) {
    // All three must match, so an id belonging to another web view or event removes nothing.
    return listener.webview.get() == &webview && listener.event == event && listener.id == id;
  });
}

void EventRegistry::forget(const WebViewState& webview) {
  std::lock_guard guard(lock_);
  std::erase_if(listeners_, [&](const Listener& listener) { return listener.webview.get() == &webview; });
}

// The copies keep their web views alive even after forget removes the originals.
std::vector<EventRegistry::Listener> EventRegistry::listeners_of(std::string_view event) const {
  std::lock_guard guard(lock_);
  std::vector<Listener> found;
  for (const auto& listener : listeners_)
    if (listener.event == event) found.push_back(listener);
  return found;
}

namespace {

// A callback or event id: a number that fits 32 bits unsigned.
std::expected<std::uint32_t, std::string> take_u32(const Call& call, std::string_view key) {
  auto number = take_f64(call, key);
  if (!number) return std::unexpected(std::move(number.error()));
  // For example, 3.5 and -1 are rejected, while 4294967295 passes.
  if (*number < 0 || *number > 4294967295.0 || std::trunc(*number) != *number)
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + call.command +
                           "`: invalid value: " + json::shortest(*number) + ", expected u32");
  return static_cast<std::uint32_t>(*number);
}

}  // namespace

bool handle_event_command(Call& call, const std::shared_ptr<WebViewState>& webview) {
  bool listen = call.command == "plugin:event|listen";
  // Returning false lets the caller try other handlers.
  if (!listen && call.command != "plugin:event|unlisten") return false;
  auto event = take_text(call, "event");
  if (!event) {
    call.responder.reject(std::move(event.error()));
    return true;
  }
  // The eventId for unlisten is the id that listen resolved with.
  auto number = take_u32(call, listen ? "handler" : "eventId");
  if (!number) {
    call.responder.reject(std::move(number.error()));
    return true;
  }
  auto& registry = webview->app->events;
  if (listen) {
    call.responder.resolve(registry.listen(webview, std::move(*event), *number));
  } else {
    registry.unlisten(*webview, *event, *number);
    call.responder.resolve(nullptr);
  }
  return true;
}

std::string event_delivery_script(const EventRegistry::Listener& listener, const std::string& payload_json) {
  // The payload is inserted verbatim, so it must already be JSON; only the event name is quoted,
  // through script_literal.
  return "window.__ZEK_BRIDGE__.runCallback(" + std::to_string(listener.handler) +
         ",{\"event\":" + script_literal(listener.event) + ",\"id\":" + std::to_string(listener.id) +
         ",\"payload\":" + payload_json + "});";
}

}  // namespace zek::window_shell

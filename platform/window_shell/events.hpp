#pragma once
// Page subscriptions to application events ("plugin:event|listen" and "plugin:event|unlisten")
// and their delivery: the page's callback gets {event, id, payload} through runCallback.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zek::window_shell {

struct WebViewState;
struct Call;

class EventRegistry {
 public:
  struct Listener {
    std::shared_ptr<WebViewState> webview;
    std::string event;
    std::uint32_t id = 0;
    std::uint32_t handler = 0;  // the page's callback id
  };

  std::uint32_t listen(std::shared_ptr<WebViewState> webview, std::string event, std::uint32_t handler);
  void unlisten(const WebViewState& webview, std::string_view event, std::uint32_t id);
  // A new document, or a closed web view: its subscriptions are gone.
  void forget(const WebViewState& webview);
  std::vector<Listener> listeners_of(std::string_view event) const;

 private:
  mutable std::mutex lock_;
  std::uint32_t next_id_ = 1;
  std::vector<Listener> listeners_;
};

// The shell's own event commands; false for any other name.
bool handle_event_command(Call& call, const std::shared_ptr<WebViewState>& webview);

// The script that hands one event to a page callback.
std::string event_delivery_script(const EventRegistry::Listener& listener, const std::string& payload_json);

}  // namespace zek::window_shell

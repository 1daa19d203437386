#include "src/shell/panel_commands.hpp"

#include <array>

#include "platform/url/url.hpp"
#include "platform/window_shell/app.hpp"
#include "src/shell/http_address.hpp"
#include "src/shell/main_window.hpp"

namespace zek::shell {
namespace {

using window_shell::Call;
using window_shell::LogicalPosition;
using window_shell::LogicalSize;

struct PanelBounds {
  LogicalPosition position;
  LogicalSize size;
};

// `x`, `y`, `w`, `h` in that order; the first one missing or not a number is the error.
std::expected<PanelBounds, std::string> take_bounds(const Call& call) {
  std::array<double, 4> values{};
  constexpr std::array<std::string_view, 4> keys{"x", "y", "w", "h"};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto value = window_shell::take_f64(call, keys[i]);
    if (!value) return std::unexpected(std::move(value.error()));
    values[i] = *value;
  }
  return PanelBounds{{values[0], values[1]}, {values[2], values[3]}};
}

struct OpenRequest {
  window_shell::Window main;
  url::Url address;
  PanelBounds bounds;
};

// Every check of an open, in its order: the arguments, the address test, the main window, the
// parse.
std::expected<OpenRequest, std::string> take_open_request(const Call& call) {
  auto text = window_shell::take_text(call, "url");
  if (!text) return std::unexpected(std::move(text.error()));
  auto bounds = take_bounds(call);
  if (!bounds) return std::unexpected(std::move(bounds.error()));
  if (!is_http_address(*text)) return std::unexpected(std::string(kOnlyHttpAddresses));
  auto main = call.webview.app().get_window(kMainLabel);
  if (!main) return std::unexpected(std::string("主窗口不存在"));
  auto address = url::parse(*text);
  if (!address) return std::unexpected(std::move(address.error()));
  return OpenRequest{std::move(*main), std::move(*address), *bounds};
}

std::expected<void, std::string> move_panel(const Call& call) {
  auto bounds = take_bounds(call);
  if (!bounds) return std::unexpected(std::move(bounds.error()));
  auto panel = call.webview.app().get_webview(kPanelLabel);
  if (!panel) return {};
  // Passed on as given: no clamping and no sign check. The position goes first.
  if (auto moved = panel->set_position(bounds->position); !moved) return std::unexpected(moved.error().text());
  if (auto resized = panel->set_size(bounds->size); !resized) return std::unexpected(resized.error().text());
  return {};
}

std::expected<void, std::string> close_panel(const Call& call) {
  auto panel = call.webview.app().get_webview(kPanelLabel);
  if (!panel) return {};
  if (auto closed = panel->close(); !closed) return std::unexpected(closed.error().text());
  return {};
}

runtime::SerialQueue& panel_line() {
  static runtime::SerialQueue line;
  return line;
}

}  // namespace

void panel_webview_open(Call call, PanelTurn turn) {
  auto request = take_open_request(call);
  if (!request) return call.responder.reject(std::move(request.error()));
  // The old panel goes first, whatever its close says; the main thread carries the close out
  // before the creation, which is posted after it.
  if (auto old = call.webview.app().get_webview(kPanelLabel)) (void)old->close();
  // The turn lasts until the new panel exists (or could not be made).
  request->main.add_child({std::string(kPanelLabel), std::move(request->address)}, request->bounds.position,
                          request->bounds.size,
                          [responder = std::move(call.responder), turn = std::move(turn)](
                              window_shell::Result<window_shell::WebView> made) mutable {
                            if (made)
                              responder.resolve(nullptr);
                            else
                              responder.reject(made.error().text());
                          });
}

void panel_webview_bounds(Call call, PanelTurn) { respond_null_or_error(call.responder, move_panel(call)); }

void panel_webview_close(Call call, PanelTurn) { respond_null_or_error(call.responder, close_panel(call)); }

CommandBody in_panel_turn(PanelCommand command) {
  return [command, place = panel_line().reserve()](Call call) mutable {
    std::move(place).fill([command, call = std::move(call)](PanelTurn turn) mutable {
      command(std::move(call), std::move(turn));
    });
  };
}

}  // namespace zek::shell

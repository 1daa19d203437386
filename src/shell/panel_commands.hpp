#pragma once
// The panel view: one child web view of the main window, under the label zek-panel, that pages
// open at an http(s) address, move, resize and close.

#include <string_view>

#include "platform/runtime/serial_queue.hpp"
#include "platform/window_shell/call.hpp"
#include "src/shell/command_task.hpp"

namespace zek::shell {

inline constexpr std::string_view kPanelLabel = "zek-panel";

using PanelTurn = runtime::SerialQueue::Turn;
using PanelCommand = void (*)(window_shell::Call call, PanelTurn turn);

// Closes any panel and opens a new one at `url` (normalised), `x`, `y`, `w`, `h`; answers once the
// main thread has made it.
void panel_webview_open(window_shell::Call call, PanelTurn turn);
// Moves, then resizes the panel; null when there is none.
void panel_webview_bounds(window_shell::Call call, PanelTurn turn);
// Closes the panel; null when there is none.
void panel_webview_close(window_shell::Call call, PanelTurn turn);

// The panel commands act one at a time, in the order their calls were dispatched, so that at
// most one panel exists and it is always the one under its label. Called by the dispatcher on
// the main thread, this fixes the call's place in their line; the body it gives spawn_command
// waits there for its turn without holding a worker.
CommandBody in_panel_turn(PanelCommand command);

}  // namespace zek::shell

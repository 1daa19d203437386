/*
 * Routes each page command by name on the main thread. Three commands (get_mode, set_mode,
 * get_zek_home) answer at once, five others are handed whole to a task on the run time, and any
 * other name is left untouched so the bridge can report it as unknown.
 */
#include "src/shell/dispatcher.hpp"

#include <optional>
#include <string_view>

#include "src/shell/command_task.hpp"
#include "src/shell/mode_commands.hpp"
#include "src/shell/open_external.hpp"
#include "src/shell/panel_commands.hpp"
#include "src/updates/check_update.hpp"

namespace zek::shell {
namespace {

// The commands that run as tasks on the run time; their arguments are read there, not here.
std::optional<CommandBody> async_command(std::string_view name) {
  if (name == "open_external") return open_external;
  // The three panel commands are wrapped by in_panel_turn, while open_external and check_update
  // are run as they are.
  if (name == "panel_webview_open") return in_panel_turn(panel_webview_open);
  if (name == "panel_webview_bounds") return in_panel_turn(panel_webview_bounds);
  if (name == "panel_webview_close") return in_panel_turn(panel_webview_close);
  if (name == "check_update") return updates::check_update;
  return std::nullopt;
}

}  // namespace

bool dispatch_page_command(window_shell::Call& call) {
  const std::string& name = call.command;
  if (name == "get_mode") {
    respond_mode_config(call.responder, get_mode());
  } else if (name == "set_mode") {
    respond_mode_config(call.responder, set_mode(call));
  } else if (name == "get_zek_home") {
    call.responder.resolve(json::Value(get_zek_home()));
  } else if (auto body = async_command(name)) {
    // The call is moved into the task, so the caller's object is left moved-from; returning true
    // is what marks it as taken.
    spawn_command(std::move(call), std::move(*body));
  } else {
    // On false, nothing has been read, moved or answered.
    return false;
  }
  return true;
}

}  // namespace zek::shell

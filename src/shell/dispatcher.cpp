#include "src/shell/dispatcher.hpp"

#include "src/shell/mode_commands.hpp"

namespace zek::shell {

bool dispatch_page_command(window_shell::Call& call) {
  const std::string& name = call.command;
  if (name == "get_mode") {
    respond_mode_config(call.responder, get_mode());
  } else if (name == "set_mode") {
    respond_mode_config(call.responder, set_mode(call));
  } else if (name == "get_zek_home") {
    call.responder.resolve(json::Value(get_zek_home()));
  } else {
    return false;
  }
  return true;
}

}  // namespace zek::shell

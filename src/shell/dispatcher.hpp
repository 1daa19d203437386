#pragma once

#include "platform/window_shell/call.hpp"

namespace zek::shell {

// The program's command handler, on the main thread: true when it knows the name and has taken
// the call; false lets the bridge answer "Command NAME not found".
bool dispatch_page_command(window_shell::Call& call);

}  // namespace zek::shell

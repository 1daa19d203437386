#pragma once

#include "platform/window_shell/call.hpp"

namespace zek::shell {

// The body of open_external, run by spawn_command: takes `url` and hands an http(s) address,
// unchanged, to the desktop's default handler. Answers null, the argument's error,
// "仅支持 http(s) 链接" or the desktop's refusal.
void open_external(window_shell::Call call);

}  // namespace zek::shell

#pragma once
// How the dispatcher runs the commands that do not answer on the main thread.

#include <expected>
#include <functional>
#include <string>

#include "platform/window_shell/call.hpp"

namespace zek::shell {

using CommandBody = std::move_only_function<void(window_shell::Call)>;

// Runs body as a detached task on the run time. The task owns the whole call, unread: the body
// takes the arguments on the worker and answers the call itself.
void spawn_command(window_shell::Call&& call, CommandBody body);

// Answers null for success, or the error text.
void respond_null_or_error(window_shell::Responder& responder, const std::expected<void, std::string>& result);

}  // namespace zek::shell

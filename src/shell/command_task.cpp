#include "src/shell/command_task.hpp"

#include "platform/runtime/runtime.hpp"

namespace zek::shell {

void spawn_command(window_shell::Call&& call, CommandBody body) {
  // The join handle is dropped: nothing waits for the command, which answers its page itself.
  runtime::spawn([call = std::move(call), body = std::move(body)]() mutable { body(std::move(call)); });
}

void respond_null_or_error(window_shell::Responder& responder, const std::expected<void, std::string>& result) {
  if (result)
    responder.resolve(nullptr);
  else
    responder.reject(result.error());
}

}  // namespace zek::shell

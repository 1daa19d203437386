#pragma once
// The one way onto the GTK main thread. Work from another thread is posted as a GLib idle source
// that owns the callable; posted work runs in the order it was posted.

#include <functional>
#include <future>
#include <memory>

#include "platform/window_shell/error.hpp"

namespace zek::window_shell {

struct AppState;

// The thread that built the application and runs its event loop.
void remember_main_thread();
bool on_main_thread();

// Runs work on the main thread: at once when called there, else posted. False (and the work is
// dropped) after the event loop has ended.
bool run_on_main(AppState& app, std::move_only_function<void()> work);

inline Error failed_to_send() { return Error{Error::Kind::Runtime, kFailedToSendMessage}; }

// Runs work on the main thread and waits for its result.
template <class T>
Result<T> call_on_main(AppState& app, std::move_only_function<Result<T>()> work) {
  // The promise lives in the posted callable: if the source is dropped without running, the
  // waiter learns it from the broken promise instead of waiting forever.
  auto promise = std::make_unique<std::promise<Result<T>>>();
  auto future = promise->get_future();
  bool posted = run_on_main(app, [work = std::move(work), promise = std::move(promise)]() mutable {
    promise->set_value(work());
  });
  if (!posted) return std::unexpected(failed_to_send());
  try {
    return future.get();
  } catch (const std::future_error&) {
    return std::unexpected(failed_to_send());
  }
}

}  // namespace zek::window_shell

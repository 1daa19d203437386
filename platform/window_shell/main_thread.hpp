#pragma once
// The one way onto the GTK main thread. Work from another thread is posted as a GLib idle source
// that owns the callable; posted work runs in the order it was posted.

#include <glib.h>

#include <functional>
#include <future>
#include <memory>
#include <source_location>
#include <utility>

#include "platform/runtime/runtime.hpp"
#include "platform/window_shell/error.hpp"

namespace zek::window_shell {

struct AppState;

// The thread that built the application and runs its event loop; 'main' in failure reports.
void remember_main_thread();
bool on_main_thread();

// Runs work on the main thread: at once when called there, else posted. False (and the work is
// dropped) after the event loop has ended. Posted work that throws is reported on standard error
// as a failing task is, naming the thread 'main' and `where`, and the loop goes on.
bool run_on_main(AppState& app, std::move_only_function<void()> work,
                 std::source_location where = std::source_location::current());

// Attaches an idle source of default priority to the main loop, made whole before it is attached.
void attach_idle(const char* name, GSourceFunc callback, gpointer data, GDestroyNotify free_data);

inline Error failed_to_send() { return Error{Error::Kind::Runtime, kFailedToSendMessage}; }

// Runs work on the main thread and waits for its result.
template <class T>
Result<T> call_on_main(AppState& app, std::move_only_function<Result<T>()> work,
                       std::source_location where = std::source_location::current()) {
  // The promise lives in the posted callable: if the source is dropped without running, or the
  // work throws, the waiter learns it from the broken promise instead of waiting forever.
  auto promise = std::make_unique<std::promise<Result<T>>>();
  auto future = promise->get_future();
  bool posted = run_on_main(
      app, [work = std::move(work), promise = std::move(promise)]() mutable { promise->set_value(work()); }, where);
  if (!posted) return std::unexpected(failed_to_send());
  try {
    return future.get();
  } catch (const std::future_error&) {
    return std::unexpected(failed_to_send());
  }
}

// Hands a result to the run time as a task, once. Dropped without a result (work that was never
// posted, never ran or threw), it hands over "failed to send message to the webview".
template <class T>
class Completion {
 public:
  explicit Completion(std::move_only_function<void(Result<T>)> done) : done_(std::move(done)) {}
  Completion(Completion&& other) noexcept : done_(std::exchange(other.done_, nullptr)) {}
  Completion& operator=(Completion&&) = delete;
  ~Completion() {
    if (done_) complete(std::unexpected(failed_to_send()));
  }

  void complete(Result<T> result) {
    runtime::spawn([done = std::exchange(done_, nullptr), result = std::move(result)]() mutable {
      done(std::move(result));
    });
  }

 private:
  std::move_only_function<void(Result<T>)> done_;
};

// Runs work on the main thread without waiting for it; done gets the result on a worker of the
// run time, so a task that needs the main thread parks no worker meanwhile.
template <class T>
void call_on_main_then(AppState& app, std::move_only_function<Result<T>()> work,
                       std::move_only_function<void(Result<T>)> done,
                       std::source_location where = std::source_location::current()) {
  // A refused post drops the work and with it the completion, which then reports the refusal.
  (void)run_on_main(
      app, [work = std::move(work), completion = Completion<T>(std::move(done))]() mutable {
        completion.complete(work());
      },
      where);
}

}  // namespace zek::window_shell

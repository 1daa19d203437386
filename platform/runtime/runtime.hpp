#pragma once
// The async run time: one multi-thread task pool per process, made on first use. Tasks are plain
// functions that may block (on I/O, or waiting for the main thread).

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace zek::runtime {

// Owns nothing but the right to wait: dropping it detaches the task.
class JoinHandle {
 public:
  struct State;
  explicit JoinHandle(std::shared_ptr<State> state);
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&&) noexcept = default;
  ~JoinHandle() = default;

  // Waits until the task has ended, by returning or by failing.
  void join();
  bool is_finished() const;

 private:
  std::shared_ptr<State> state_;
};

// Runs the task on a worker; the task may own move-only values (a call's responder). An exception
// that escapes it ends that task only, with a report on standard error naming the thread, the
// place of the spawn and the message.
JoinHandle spawn(std::move_only_function<void()> task, std::source_location where = std::source_location::current());

// True on one of the pool's worker threads.
bool on_worker_thread();

// Runs work to its end on the calling thread, which must not be a worker of the pool (that is a
// programming error and throws std::logic_error).
template <class Work>
std::invoke_result_t<Work> block_on(Work&& work);

void refuse_block_on_worker();  // throws when called on a worker

template <class Work>
std::invoke_result_t<Work> block_on(Work&& work) {
  refuse_block_on_worker();
  return std::forward<Work>(work)();
}

// Runs body; an exception that escapes it goes no further and is reported on standard error as
// "thread 'NAME' panicked at FILE:LINE:\nMESSAGE", naming this thread (as named below, or
// '<unnamed>') and `where`. The pool runs every task so; plain threads may end the same way.
void run_guarded(std::move_only_function<void()> body, const std::source_location& where);

// The name the calling thread has in those reports; the pool names its workers itself.
void name_thread_for_reports(std::string name);

// A completion: what an operation that waits without holding a thread calls once with its result.
template <class T>
using Completion = std::move_only_function<void(T)>;

namespace detail {

template <class T>
struct CompletionWaiter {
  std::mutex lock;
  std::condition_variable settled_changed;
  std::optional<T> value;
  bool dropped = false;
};

// Settles its waiter when called, or, when it is destroyed uncalled, tells the waiter so.
template <class T>
class Completer {
 public:
  explicit Completer(std::shared_ptr<CompletionWaiter<T>> waiter) : waiter_(std::move(waiter)) {}
  Completer(Completer&&) noexcept = default;
  Completer& operator=(Completer&&) = delete;
  ~Completer() {
    if (waiter_) settle(std::nullopt);
  }
  void operator()(T value) {
    if (!waiter_) throw std::logic_error("a completion was called twice");
    settle(std::move(value));
  }

 private:
  void settle(std::optional<T> value) {
    auto waiter = std::exchange(waiter_, nullptr);
    {
      std::lock_guard guard(waiter->lock);
      if (value) waiter->value.emplace(std::move(*value));
      else waiter->dropped = true;
    }
    waiter->settled_changed.notify_all();
  }

  std::shared_ptr<CompletionWaiter<T>> waiter_;
};

}  // namespace detail

// Starts an operation that ends by calling its completion, start(Completion<T>), and waits on
// the calling plain thread until it has; gives the value. Refused on a worker like block_on.
// An operation that drops its completion uncalled (a failure ended the task that held it)
// throws std::runtime_error here.
template <class T, class Start>
T block_on_completion(Start&& start) {
  refuse_block_on_worker();
  auto waiter = std::make_shared<detail::CompletionWaiter<T>>();
  std::forward<Start>(start)(Completion<T>(detail::Completer<T>(waiter)));
  std::unique_lock guard(waiter->lock);
  waiter->settled_changed.wait(guard, [&] { return waiter->value || waiter->dropped; });
  if (!waiter->value) throw std::runtime_error("the operation ended without completing");
  return std::move(*waiter->value);
}

}  // namespace zek::runtime

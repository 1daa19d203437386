#pragma once
// The async run time: one multi-thread task pool per process, made on first use. Tasks are plain
// functions that may block (on I/O, or waiting for the main thread).

#include <functional>
#include <memory>
#include <source_location>
#include <type_traits>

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

}  // namespace zek::runtime

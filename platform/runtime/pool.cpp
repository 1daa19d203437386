#include "platform/runtime/runtime.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "platform/os_error/os_error.hpp"

namespace zek::runtime {

struct JoinHandle::State {
  std::mutex lock;
  std::condition_variable finished_changed;
  bool finished = false;

  void finish() {
    {
      std::lock_guard guard(lock);
      finished = true;
    }
    finished_changed.notify_all();
  }
};

JoinHandle::JoinHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

void JoinHandle::join() {
  std::unique_lock guard(state_->lock);
  state_->finished_changed.wait(guard, [&] { return state_->finished; });
}

bool JoinHandle::is_finished() const {
  std::lock_guard guard(state_->lock);
  return state_->finished;
}

namespace {

thread_local bool t_on_worker = false;
thread_local std::string t_thread_name;  // in failure reports

struct Job {
  std::move_only_function<void()> task;
  std::source_location where;
  std::shared_ptr<JoinHandle::State> state;
};

// The report is written with one call so that reports of several threads never interleave.
void report_failure(const std::source_location& where, const std::string& message) {
  const std::string thread_name = t_thread_name.empty() ? "<unnamed>" : t_thread_name;
  std::string report = "thread '" + thread_name + "' panicked at " + where.file_name() + ":" +
                       std::to_string(where.line()) + ":\n" + message + "\n";
  ssize_t ignored = ::write(STDERR_FILENO, report.data(), report.size());
  (void)ignored;
}

void run_job(Job& job) {
  run_guarded(std::move(job.task), job.where);
  // The task's captures are released (with the body above) before anyone waiting on the handle
  // goes on.
  job.state->finish();
}

class Pool {
 public:
  // Gives the error of a worker that could not be started (a process or cgroup thread limit).
  std::optional<std::error_code> start_worker(unsigned index) {
    try {
      std::thread([this, index] { work(index); }).detach();
    } catch (const std::system_error& failure) {
      return failure.code();
    }
    return std::nullopt;
  }

  void push(Job job) {
    {
      std::lock_guard guard(lock_);
      jobs_.push_back(std::move(job));
    }
    job_added_.notify_one();
  }

 private:
  [[noreturn]] void work(unsigned index) {
    t_on_worker = true;
    t_thread_name = "zek-worker-" + std::to_string(index);
    pthread_setname_np(pthread_self(), t_thread_name.c_str());
    for (;;) {
      Job job;
      {
        std::unique_lock guard(lock_);
        job_added_.wait(guard, [&] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      run_job(job);
    }
  }

  std::mutex lock_;
  std::condition_variable job_added_;
  std::deque<Job> jobs_;
};

// Never destroyed: workers are detached and end with the process, so ending the process never
// waits for a task, and a worker never outlives its pool. When a thread limit stops the start
// part-way, the pool goes on with the workers it has: no task waits for another task, so fewer
// workers only means less at once. With none there is no run time, and the process stops with a
// report and 101, as a start-up failure does.
Pool* start_pool(const std::source_location& where) {
  auto* made = new Pool;
  const unsigned wanted = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned index = 1; index <= wanted; ++index) {
    auto failure = made->start_worker(index);
    if (!failure) continue;
    if (index > 1) break;
    report_failure(where, "failed to spawn thread: " + os_error::text(failure->value()));
    std::fflush(nullptr);
    std::_Exit(101);
  }
  return made;
}

// Made on first use, from the place of that use.
Pool& pool(const std::source_location& where) {
  static Pool* shared = start_pool(where);
  return *shared;
}

}  // namespace

void run_guarded(std::move_only_function<void()> body, const std::source_location& where) {
  try {
    body();
  } catch (const std::exception& failure) {
    report_failure(where, failure.what());
  } catch (...) {
    report_failure(where, "unknown exception");
  }
}

JoinHandle spawn(std::move_only_function<void()> task, std::source_location where) {
  auto state = std::make_shared<JoinHandle::State>();
  pool(where).push(Job{std::move(task), where, state});
  return JoinHandle(std::move(state));
}

bool on_worker_thread() { return t_on_worker; }

void name_thread_for_reports(std::string name) { t_thread_name = std::move(name); }

void refuse_block_on_worker() {
  if (t_on_worker)
    throw std::logic_error("block_on was called on a worker thread of the run time, which would stall the pool");
  pool(std::source_location::current());  // work run by block_on may spawn tasks; the pool is there for them
}

}  // namespace zek::runtime

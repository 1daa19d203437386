/*
 * Starts a child process with posix_spawn, with standard input from /dev/null and standard output
 * and error piped to one reader thread. That thread appends each stream into State under `lock`
 * and notifies `changed`, so tests can wait for text as it arrives. wait() reaps the child by
 * polling waitpid every 10 ms and joins the reader once the child has exited. State is held
 * through a unique_ptr, so a ChildProcess can be moved while the reader keeps a raw pointer to
 * State. run() combines start, wait, kill and output collection for a child that is expected to
 * finish.
 */
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zek::testing {

struct ChildProcess::State {
  pid_t pid = -1;
  std::optional<ExitStatus> status;
  mutable std::mutex lock;
  mutable std::condition_variable changed;
  std::string out, err;
  bool out_closed = false, err_closed = false;
  std::thread reader;

  // A child that was never reaped is killed and reaped so it does not outlive the test as a
  // zombie. The reader is joined after that, once the pipes report end-of-file.
  ~State() {
    if (pid > 0 && !status) {
      ::kill(pid, SIGKILL);
      int raw = 0;
      waitpid(pid, &raw, 0);
    }
    if (reader.joinable()) reader.join();
  }
};

namespace {

// Every inherited entry whose name appears in the changes is dropped; a change with a value is
// then appended as NAME=value, and one without a value only removes the name.
std::vector<std::string> environment_with(const ChildProcess::EnvChanges& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    auto name = text.substr(0, text.find('='));
    if (!changes.contains(name)) result.push_back(text);
  }
  for (const auto& [name, value] : changes)
    if (value) result.push_back(name + "=" + *value);
  return result;
}

}  // namespace

ChildProcess ChildProcess::start(const std::vector<std::string>& argv, const EnvChanges& env,
                                 const std::string& working_directory) {
  int out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps the pipe ends out of the child; the dup2 actions still give it working
  // descriptors 1 and 2, because dup2 does not copy the close-on-exec flag.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // addchdir_np is a glibc extension; an empty directory keeps the parent's.
  if (!working_directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());

  std::vector<char*> args;
  // posix_spawn does not search PATH, so argv[0] must be a path to the program.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto env_texts = environment_with(env);
  std::vector<char*> envp;
  // envp points into env_texts, which has to stay alive until posix_spawn returns.
  for (auto& e : env_texts) envp.push_back(e.data());
  envp.push_back(nullptr);

  auto state = std::make_unique<State>();
  int failed = posix_spawn(&state->pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write ends so the reader sees end-of-file once the child, and anything
  // it passed them to, has closed them.
  close(out_pipe[1]);
  close(err_pipe[1]);
  // posix_spawn returns an error number rather than setting errno.
  if (failed != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
  }

  State* raw = state.get();
  // Blocks in poll until either pipe has data or is closed. A read of 0 or less marks that stream
  // closed and sets its fd to -1, which poll then ignores.
  state->reader = std::thread([raw, out = out_pipe[0], err = err_pipe[0]] {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open_count = 2;
    char buffer[4096];
    while (open_count > 0) {
      if (poll(fds, 2, -1) < 0) break;
      for (int i = 0; i < 2; ++i) {
        // POLLHUP and POLLERR also lead to a read, so a closed pipe is counted down instead of
        // being polled forever.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        std::lock_guard guard(raw->lock);
        if (n > 0) {
          (i == 0 ? raw->out : raw->err).append(buffer, static_cast<size_t>(n));
        } else {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open_count;
          (i == 0 ? raw->out_closed : raw->err_closed) = true;
        }
        raw->changed.notify_all();
      }
    }
  });
  return ChildProcess(std::move(state));
}

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

int ChildProcess::pid() const { return state_->pid; }

std::string ChildProcess::standard_output() const {
  std::lock_guard guard(state_->lock);
  return state_->out;
}

std::string ChildProcess::standard_error() const {
  std::lock_guard guard(state_->lock);
  return state_->err;
}

namespace {
// The member pointers choose the stream and its closed flag. Waiting stops when the text appears
// or the stream closes, but true comes only when the text is present, so a stream that closes
// without it returns false before the limit.
bool wait_for(const ChildProcess::State& state, const std::string ChildProcess::State::*stream,
              bool ChildProcess::State::*closed, const std::string& text, std::chrono::milliseconds limit) {
  std::unique_lock guard(state.lock);
  return state.changed.wait_for(guard, limit, [&] {
    return (state.*stream).find(text) != std::string::npos || state.*closed;
  }) && (state.*stream).find(text) != std::string::npos;
}
}  // namespace

bool ChildProcess::wait_for_output(const std::string& text, std::chrono::milliseconds limit) const {
  return wait_for(*state_, &State::out, &State::out_closed, text, limit);
}

bool ChildProcess::wait_for_error(const std::string& text, std::chrono::milliseconds limit) const {
  return wait_for(*state_, &State::err, &State::err_closed, text, limit);
}

std::optional<ExitStatus> ChildProcess::wait(std::chrono::milliseconds limit) {
  // Once reaped, the stored status is returned again without calling waitpid.
  if (state_->status) return state_->status;
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int raw = 0;
    pid_t done = waitpid(state_->pid, &raw, WNOHANG);
    if (done == state_->pid) {
      ExitStatus status;
      // Only one field is set: the exit code for a normal exit, or the signal for a child killed
      // by one.
      if (WIFEXITED(raw)) status.code = WEXITSTATUS(raw);
      if (WIFSIGNALED(raw)) status.signal = WTERMSIG(raw);
      state_->status = status;
      if (state_->reader.joinable()) state_->reader.join();  // the output is complete
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ChildProcess::kill(int signal) {
  // Does nothing once the child has been reaped, so a pid the system may have given to another
  // process is never signalled.
  if (state_->pid > 0 && !state_->status) ::kill(state_->pid, signal);
}

// On timeout the child is sent the default kill signal and given 5 more seconds. If it still has
// not ended, status keeps its default and timed_out is the only sign.
Finished run(const std::vector<std::string>& argv, const ChildProcess::EnvChanges& env,
             std::chrono::milliseconds limit) {
  auto child = ChildProcess::start(argv, env);
  Finished finished;
  auto status = child.wait(limit);
  if (!status) {
    finished.timed_out = true;
    child.kill();
    status = child.wait(std::chrono::seconds(5));
  }
  if (status) finished.status = *status;
  finished.out = child.standard_output();
  finished.err = child.standard_error();
  return finished;
}

}  // namespace zek::testing

#pragma once
// Child processes for tests: started without a shell, standard input from /dev/null, output
// collected, waited for with a limit.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zek::testing {

struct ExitStatus {
  int code = -1;    // exit code, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it, or 0
};

class ChildProcess {
 public:
  // Environment changes: a value sets the variable, std::nullopt removes it.
  using EnvChanges = std::map<std::string, std::optional<std::string>>;

  static ChildProcess start(const std::vector<std::string>& argv, const EnvChanges& env = {},
                            const std::string& working_directory = {});
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ~ChildProcess();  // kills the process if it still runs

  int pid() const;
  // Everything written so far.
  std::string standard_output() const;
  std::string standard_error() const;
  // Waits until standard output (or error) holds the text; false on time-out or exit.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds limit) const;
  bool wait_for_error(const std::string& text, std::chrono::milliseconds limit) const;
  // Waits for the end; nothing on time-out.
  std::optional<ExitStatus> wait(std::chrono::milliseconds limit);
  void kill(int signal = 9);

  struct State;

 private:
  explicit ChildProcess(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Runs a command to its end (killing it after the limit) and gives its status and output.
struct Finished {
  ExitStatus status;
  std::string out;
  std::string err;
  bool timed_out = false;
};
Finished run(const std::vector<std::string>& argv, const ChildProcess::EnvChanges& env,
             std::chrono::milliseconds limit);

}  // namespace zek::testing

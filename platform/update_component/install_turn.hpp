#pragma once
// One installation at a time hands over to an installer: the turn is taken before the clean-up
// before exit and kept until the process ends, or until starting the installer failed.

#include <functional>

namespace zek::update_component {

// Holding one is having the turn; dropping it passes the turn to the next waiting body.
class InstallTurn {
 public:
  InstallTurn(InstallTurn&& other) noexcept;
  InstallTurn& operator=(InstallTurn&&) = delete;
  InstallTurn(const InstallTurn&) = delete;
  ~InstallTurn();

 private:
  friend void when_install_turn(std::move_only_function<void(InstallTurn)> body);
  InstallTurn() = default;
  bool holds_ = true;
};

// Runs the body at once when the turn is free; otherwise queues it, and it runs as a task on the
// run time when the turn comes to it. No thread waits meanwhile.
void when_install_turn(std::move_only_function<void(InstallTurn)> body);

}  // namespace zek::update_component

/*
 * Lets one body at a time hold the install turn, queuing later ones under a mutex. Dropping a held
 * InstallTurn either frees the turn or hands it straight to the oldest waiting body as a task on
 * the run time.
 */
#include "platform/update_component/install_turn.hpp"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/runtime/runtime.hpp"

namespace zek::update_component {
namespace {

struct Turns {
  std::mutex lock;
  // Stays true while a queued body is handed the turn, so no new caller can slip in between.
  bool taken = false;
  std::deque<std::move_only_function<void(InstallTurn)>> waiting;
};

Turns& turns() {
  static Turns instance;
  return instance;
}

}  // namespace

InstallTurn::InstallTurn(InstallTurn&& other) noexcept : holds_(std::exchange(other.holds_, false)) {}

InstallTurn::~InstallTurn() {
  // A moved-from turn holds nothing and must not release the turn again.
  if (!holds_) return;
  auto& state = turns();
  std::unique_lock guard(state.lock);
  if (state.waiting.empty()) {
    state.taken = false;
    return;
  }
  auto next = std::move(state.waiting.front());
  state.waiting.pop_front();
  // The lock is dropped before spawning, so the next body never runs with it held.
  guard.unlock();
  runtime::spawn([next = std::move(next)]() mutable { next(InstallTurn()); });
}

void when_install_turn(std::move_only_function<void(InstallTurn)> body) {
  auto& state = turns();
  {
    std::lock_guard guard(state.lock);
    if (state.taken) {
      state.waiting.push_back(std::move(body));
      return;
    }
    state.taken = true;
  }
  // Called outside the lock, on the caller's thread, so a body may drop its turn at once without
  // deadlock.
  body(InstallTurn());
}

}  // namespace zek::update_component

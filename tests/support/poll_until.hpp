#pragma once
// Waiting on a plain thread, with no main loop to run, for what another process does: the
// twin of spin_until for tests that have no engine.

#include <chrono>
#include <thread>

namespace zek::testing {

// Asks done() until it holds, pausing between asks; false once the limit has passed.
template <class Done>
bool poll_until(Done done, std::chrono::milliseconds limit,
                std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
  }
  return true;
}

}  // namespace zek::testing

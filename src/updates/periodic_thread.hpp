#pragma once
// The update thread: a plain thread that sleeps four hours, runs one silent check to its end,
// and again, for as long as the process runs.

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/window_shell/app.hpp"

namespace zek::updates {

inline constexpr std::uint64_t UPDATE_CHECK_INTERVAL_SECS = 14400;

// Runs one silent check to its end from a plain thread (a worker of the run time is refused),
// and drops its result.
void block_on_update_check(window_shell::AppHandle app);

// A relative sleep on the monotonic clock: setting the system clock does not move its end.
void sleep_monotonic(std::chrono::seconds duration);

// What a cycle is made of; tests replace them.
struct PeriodicParts {
  std::function<void(std::chrono::seconds)> sleep = sleep_monotonic;
  std::function<void(window_shell::AppHandle)> check = block_on_update_check;
};

// Sleep, check with a fresh clone of the handle, and again; nothing before the first sleep.
[[noreturn]] void run_periodic_updates(const window_shell::AppHandle& app, const PeriodicParts& parts = {});

// The thread's body: the loop above. An exception that escapes a check ends this thread only,
// with a report on standard error; that is the only way it returns.
void periodic_update_thread(window_shell::AppHandle app, PeriodicParts parts = {});

}  // namespace zek::updates

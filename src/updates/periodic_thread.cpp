/*
 * Runs the background update loop. run_periodic_updates alternates the interval sleep and a check
 * through replaceable parts, and periodic_update_thread runs that loop under run_guarded.
 * block_on_update_check waits for one run_update_check to complete.
 */
#include "src/updates/periodic_thread.hpp"

#include <time.h>

#include <cerrno>

#include "platform/runtime/runtime.hpp"
#include "src/updates/update_check.hpp"

namespace zek::updates {

void block_on_update_check(window_shell::AppHandle app) {
  (void)runtime::block_on_completion<UpdateCheckResult>(
      [&app](runtime::Completion<UpdateCheckResult> done) { run_update_check(std::move(app), std::move(done)); });
}

void sleep_monotonic(std::chrono::seconds duration) {
  timespec left{static_cast<time_t>(duration.count()), 0};
  // A signal makes the call return EINTR and write the time still left into left, so the next pass
  // sleeps only the remainder.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
  }
}

void run_periodic_updates(const window_shell::AppHandle& app, const PeriodicParts& parts) {
  for (;;) {
    parts.sleep(std::chrono::seconds(UPDATE_CHECK_INTERVAL_SECS));
    parts.check(app);
  }
}

void periodic_update_thread(window_shell::AppHandle app, PeriodicParts parts) {
  runtime::run_guarded([&] { run_periodic_updates(app, parts); }, std::source_location::current());
}

}  // namespace zek::updates

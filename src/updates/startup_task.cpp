/*
 * Starts one update check with the app's handle and discards its result.
 */
#include "src/updates/startup_task.hpp"

#include "src/updates/update_check.hpp"

namespace zek::updates {

void startup_update_task(window_shell::AppHandle app) {
  run_update_check(std::move(app), [](UpdateCheckResult) {});
}

}  // namespace zek::updates

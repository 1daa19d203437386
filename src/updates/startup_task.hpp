#pragma once
// The start-up update task: the first silent check of a run, spawned once the main window exists.

#include "platform/window_shell/app.hpp"

namespace zek::updates {

// The task's body: runs the check with its own handle and drops the result.
void startup_update_task(window_shell::AppHandle app);

}  // namespace zek::updates

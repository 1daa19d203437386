#pragma once
// The check_update page command: the update status for the calling page, and with install: true
// the newer release downloaded, verified and handed to its installer.

#include <chrono>

#include "platform/http/http.hpp"
#include "platform/window_shell/call.hpp"

namespace zek::updates {

// The command's body, run as a task that owns the call. Answers an UpdateStatus
// ({"status","version","notes","current"} in this order), or the error text of the first step
// that failed; an installation that starts its installer ends the process unanswered.
void check_update(window_shell::Call call);

// What tests change: the stall bound and minimum-rate window of the check and the download.
struct CheckUpdateParts {
  std::chrono::milliseconds stall_limit = http::kDefaultStallLimit;
  std::chrono::seconds minimum_rate_window = http::kDefaultMinimumRateWindow;
};
void check_update_with(window_shell::Call call, CheckUpdateParts parts);

}  // namespace zek::updates

#pragma once
// A web view whose web process ends (a crash, the OOM killer) would show its last frame forever.
// Instead it reloads its page once; when the reloaded page's process ends again within a short
// time, the engine's error page takes its place and nothing more is tried.

#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>

namespace zek::window_shell {

// How long a reloaded page must have been loaded for a further end to count as a new one.
inline constexpr std::chrono::seconds kRecoveryWindow{10};

enum class RecoveryAction { Reload, ShowErrorPage, Nothing };

// The decisions of one web view, on the monotonic clock.
class ProcessRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  RecoveryAction on_process_ended(Clock::time_point now);
  // A load of the web view finished.
  void on_load_finished(Clock::time_point now);

 private:
  enum class State { Running, Reloaded, GaveUp };
  State state_ = State::Running;
  std::optional<Clock::time_point> reloaded_page_loaded_;  // in Reloaded
  bool error_page_loading_ = false;                        // in GaveUp
};

// Connects the recovery to the web view's signals, for the web view's lifetime.
void recover_when_web_process_ends(WebKitWebView* view);

}  // namespace zek::window_shell

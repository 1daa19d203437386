/*
 * Turns the endings of a web view's web process, and its finished loads, into a reload, the
 * engine's error page or nothing, and wires that decision to the WebKit signals. Running reloads
 * at the first ending. Reloaded reloads again only if the reloaded page finished loading at least
 * kRecoveryWindow before the next ending; otherwise it moves to GaveUp and shows the error page.
 * GaveUp ignores endings until a load after the error page's own returns it to Running.
 */
#include "platform/window_shell/process_recovery.hpp"

#include <memory>

#include "platform/window_shell/gtk_ptr.hpp"

// Defines zek_web_process_error_quark, the error domain of the error that show_error_page reports.
G_DEFINE_QUARK(zek-web-process-error-quark, zek_web_process_error)

namespace zek::window_shell {

RecoveryAction ProcessRecovery::on_process_ended(Clock::time_point now) {
  switch (state_) {
    case State::Running:
      state_ = State::Reloaded;
      reloaded_page_loaded_.reset();
      return RecoveryAction::Reload;
    case State::Reloaded:
      // Example: a reloaded page that finished loading at t=0 and ends at t=12 s counts as a new
      // ending (12 ≥ 10) and is reloaded. An end at t=4 s, or before the reload finished loading,
      // gives up.
      if (reloaded_page_loaded_ && now - *reloaded_page_loaded_ >= kRecoveryWindow) {
        // Cleared so that the next reload's first finished load sets a fresh time.
        reloaded_page_loaded_.reset();
        return RecoveryAction::Reload;
      }
      state_ = State::GaveUp;
      error_page_loading_ = true;
      return RecoveryAction::ShowErrorPage;
    case State::GaveUp:
      return RecoveryAction::Nothing;
  }
  return RecoveryAction::Nothing;
}

void ProcessRecovery::on_load_finished(Clock::time_point now) {
  switch (state_) {
    case State::Running:
      break;
    case State::Reloaded:
      // Only the first finished load after a reload is kept, so later loads do not push the start
      // of the window forward.
      if (!reloaded_page_loaded_) reloaded_page_loaded_ = now;
      break;
    case State::GaveUp:
      // The first load is the error page's own; a later one is a page navigated to since.
      if (error_page_loading_)
        error_page_loading_ = false;
      else
        state_ = State::Running;
      break;
  }
}

namespace {

// The engine shows its error page for a failed load; a page whose process keeps ending is one.
void show_error_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  GErrorPtr error(g_error_new_literal(zek_web_process_error_quark(), 0,
                                      "The page stopped working: its web process ended again right after a reload."));
  // Emitting load-failed by hand lets the engine's default handler draw its error page for the
  // current address. handled receives the handlers' answer and is not read.
  gboolean handled = FALSE;
  g_signal_emit_by_name(view, "load-failed", WEBKIT_LOAD_STARTED, uri && *uri ? uri : "about:blank", error.get(),
                        &handled);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  switch (owned<ProcessRecovery>(data).on_process_ended(ProcessRecovery::Clock::now())) {
    case RecoveryAction::Reload:
      webkit_web_view_reload(view);
      break;
    case RecoveryAction::ShowErrorPage:
      show_error_page(view);
      break;
    case RecoveryAction::Nothing:
      break;
  }
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) owned<ProcessRecovery>(data).on_load_finished(ProcessRecovery::Clock::now());
}

}  // namespace

void recover_when_web_process_ends(WebKitWebView* view) {
  // One state shared by both connections, so both signals drive the same decisions.
  auto recovery = std::make_shared<ProcessRecovery>();
  connect_owned(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), recovery);
  connect_owned(view, "load-changed", G_CALLBACK(on_load_changed), recovery);
}

}  // namespace zek::window_shell

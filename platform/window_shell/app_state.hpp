#pragma once
// The running application's state behind AppHandle, Window and WebView. Fields marked "main
// thread" are touched only there; the tables of windows and web views are guarded by `lock`.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <any>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window_shell/app.hpp"
#include "platform/window_shell/bridge_reply.hpp"
#include "platform/window_shell/events.hpp"
#include "platform/window_shell/page_reports.hpp"

namespace zek::window_shell {

struct RegisteredComponent {
  std::string name;
  std::any state;
  std::vector<std::string> page_scripts;
};

enum class LoopState { NotStarted, Running, Ended };

struct WebViewState {
  std::shared_ptr<AppState> app;
  std::string label;
  std::string window_label;
  bool is_child = false;

  // Main thread.
  WebKitWebView* view = nullptr;  // null once the widget is destroyed
  std::string committed_uri;      // the page the web view shows, as WebKit committed it
  bool committed_local = false;   // whether that page is local, decided when it committed
  HeldReplies held_replies;       // messages of that page that get no answer
  PageReports page_reports;       // the lines on standard error that its pages caused
  LogicalPosition position;       // a child's place in its window, logical pixels
  LogicalSize size;
};

struct WindowState {
  std::shared_ptr<AppState> app;
  std::string label;

  // Main thread.
  GtkWindow* window = nullptr;  // null once destroyed
  GtkOverlay* overlay = nullptr;

  // Under app->lock: the window's own web view first, then its children in creation order.
  std::vector<std::shared_ptr<WebViewState>> webviews;
};

struct AppState {
  AppContext context;
  std::string bridge_key;
  std::vector<RegisteredComponent> components;
  CommandHandler command_handler;
  SetupHook setup_hook;
  std::atomic<LoopState> loop = LoopState::NotStarted;
  EventRegistry events;

  std::mutex lock;
  std::vector<std::shared_ptr<WindowState>> windows;  // under lock, in creation order

  // The states behind handles.
  static const std::shared_ptr<WebViewState>& state_of(const WebView& webview) { return webview.state_; }
  static const std::shared_ptr<WindowState>& state_of(const Window& window) { return window.state_; }

  // Under lock.
  std::shared_ptr<WebViewState> find_webview(std::string_view label) const;
  std::shared_ptr<WindowState> find_window(std::string_view label) const;
};

// The application that owns a web view widget of this shell, or null for any other widget.
std::shared_ptr<WebViewState> webview_state_of(WebKitWebView* view);

// Ends the event loop's life for posting: every later operation that needs the main thread fails
// with "failed to send message to the webview". The loop calls it when the last window closes.
void mark_event_loop_ended(AppState& app);

}  // namespace zek::window_shell

/*
 * Creates and tears down windows and web views on the GTK main thread, and provides the public
 * Window, WebView and WindowBuilder handles that post their work there through run_on_main,
 * call_on_main and call_on_main_then. AppState's window list and each window's web view list (its
 * own web view first, children after it) are read and changed under app.lock, while the widgets
 * are touched only on the main thread. A window's GtkOverlay holds its own web view as the main
 * child and child web views as overlays placed from their stored logical bounds. Destroy handlers
 * clear the widget pointers and drop the states; the last window closing while the loop runs ends
 * the process.
 */
#include "platform/window_shell/window.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <unistd.h>

#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/gtk_ptr.hpp"
#include "platform/window_shell/main_thread.hpp"
#include "platform/window_shell/widgets.hpp"

namespace zek::window_shell {
namespace {

// Both kinds share one message shape, e.g. "a window with label `main` already exists".
Error label_taken(Error::Kind kind, const std::string& label) {
  const char* what = kind == Error::Kind::WindowLabelTaken ? "a window" : "a webview";
  return Error{kind, std::string(what) + " with label `" + label + "` already exists"};
}

// The last window closing ends the process at once: neither the run time's workers nor detached
// threads are waited for, and no destructor runs under their feet.
[[noreturn]] void end_process_after_last_window(AppState& app) {
  // Marked first, so WebView::close and any other reader of app.loop sees that the loop has ended.
  mark_event_loop_ended(app);
  std::fflush(stdout);
  std::fflush(stderr);
  // _exit skips destructors and atexit handlers, which is why the output is flushed by hand just
  // before.
  _exit(0);
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto& window = owned<WindowState>(data);
  window.window = nullptr;
  window.overlay = nullptr;
  AppState& app = *window.app;
  bool none_left;
  {
    std::lock_guard guard(app.lock);
    std::erase_if(app.windows, [&](const auto& held) { return held.get() == &window; });
    // Computed under the same lock as the removal, so it reflects exactly this window leaving.
    none_left = app.windows.empty();
  }
  // Only while the loop is Running; a window destroyed after the loop has ended does not end the
  // process here.
  if (none_left && app.loop == LoopState::Running) end_process_after_last_window(app);
}

// Children keep the place and size they were given, whatever the window's size; a negative size
// is allocated as nothing.
gboolean on_get_child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer) {
  auto webview = WEBKIT_IS_WEB_VIEW(widget) ? webview_state_of(WEBKIT_WEB_VIEW(widget)) : nullptr;
  // FALSE leaves a widget to GtkOverlay's default placement; only child web views get their stored
  // bounds.
  if (!webview || !webview->is_child) return FALSE;
  allocation->x = to_pixels(webview->position.x);
  allocation->y = to_pixels(webview->position.y);
  // Example: a logical size of -20 × 300.4 is allocated 0 × 300.
  allocation->width = std::max(0, to_pixels(webview->size.width));
  allocation->height = std::max(0, to_pixels(webview->size.height));
  return TRUE;
}

void set_default_icon(GtkWindow* window, const std::optional<Image>& icon) {
  // An icon with a zero side, or whose rgba buffer is not exactly width × height × 4 bytes, is
  // skipped; a 16 × 16 icon needs 1024 bytes.
  if (!icon || icon->width == 0 || icon->height == 0 ||
      icon->rgba.size() != std::size_t{icon->width} * icon->height * 4)
    return;
  // The pixels are read-only data of the program; the pixbuf only borrows them.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
      icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width), static_cast<int>(icon->height),
      static_cast<int>(icon->width * 4), nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

// The builder's settings, copied so build can hand them to the main thread.
struct WindowSpec {
  std::string label;
  StartPage start_page;
  std::string title;
  LogicalSize inner_size;
  std::optional<LogicalSize> min_inner_size;
  std::vector<PageScript> scripts;
};

Result<Window> create_window(const std::shared_ptr<AppState>& app, const WindowSpec& spec) {
  {
    std::lock_guard guard(app->lock);
    // The label must be free both as a window label and as a web view label, since the window's
    // own web view takes the same label.
    if (app->find_window(spec.label)) return std::unexpected(label_taken(Error::Kind::WindowLabelTaken, spec.label));
    if (app->find_webview(spec.label)) return std::unexpected(label_taken(Error::Kind::WebviewLabelTaken, spec.label));
  }
  // Resolved before any widget exists, so a bad start page leaves nothing to undo.
  auto address = start_page_address(*app, spec.start_page);
  if (!address) return std::unexpected(std::move(address.error()));

  auto window = std::make_shared<WindowState>();
  window->app = app;
  window->label = spec.label;
  window->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window->window, spec.title.c_str());
  // The default size is at least 1 × 1 pixel, while the minimum size below may be 0.
  gtk_window_set_default_size(window->window, std::max(1, to_pixels(spec.inner_size.width)),
                              std::max(1, to_pixels(spec.inner_size.height)));
  if (spec.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = std::max(0, to_pixels(spec.min_inner_size->width));
    hints.min_height = std::max(0, to_pixels(spec.min_inner_size->height));
    gtk_window_set_geometry_hints(window->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  set_default_icon(window->window, app->context.default_window_icon);
  window->overlay = GTK_OVERLAY(gtk_overlay_new());
  gtk_container_add(GTK_CONTAINER(window->window), GTK_WIDGET(window->overlay));
  // No data is passed to the handler; it finds each child's state through the widget itself.
  g_signal_connect(window->overlay, "get-child-position", G_CALLBACK(on_get_child_position), nullptr);
  connect_owned(window->window, "destroy", G_CALLBACK(on_window_destroy), window);

  // The window's own web view shares the window's label and carries the builder's scripts, whereas
  // child web views get no scripts of their own.
  auto webview = create_webview(app, spec.label, spec.label, /*is_child=*/false, spec.scripts);
  gtk_container_add(GTK_CONTAINER(window->overlay), GTK_WIDGET(webview->view));
  {
    std::lock_guard guard(app->lock);
    window->webviews.push_back(webview);
    // The states are registered under the lock only once both widgets exist.
    app->windows.push_back(window);
  }
  gtk_widget_show_all(GTK_WIDGET(window->window));
  // Loading starts only after the window is shown.
  webkit_web_view_load_uri(webview->view, address->c_str());
  return Window(window);
}

Result<WebView> create_child(const std::shared_ptr<WindowState>& window, const WebViewSettings& settings,
                             LogicalPosition position, LogicalSize size) {
  const auto& app = window->app;
  {
    std::lock_guard guard(app->lock);
    if (app->find_webview(settings.label))
      return std::unexpected(label_taken(Error::Kind::WebviewLabelTaken, settings.label));
    // The window must still be registered as this very state and still have its overlay; a window
    // closed or destroyed since then gives a Runtime error.
    if (app->find_window(window->label) != window || !window->overlay)
      return std::unexpected(Error{Error::Kind::Runtime, "the window `" + window->label + "` is closed"});
  }
  auto address = start_page_address(*app, settings.start_page);
  if (!address) return std::unexpected(std::move(address.error()));

  auto webview = create_webview(app, window->label, settings.label, /*is_child=*/true, {});
  webview->position = position;
  webview->size = size;
  gtk_overlay_add_overlay(window->overlay, GTK_WIDGET(webview->view));
  {
    std::lock_guard guard(app->lock);
    window->webviews.push_back(webview);
  }
  gtk_widget_show(GTK_WIDGET(webview->view));
  webkit_web_view_load_uri(webview->view, address->c_str());
  return WebView(webview);
}

// A window's own web view fills the window, so its place and size are the window's.
void apply_bounds(WebViewState& webview) {
  if (!webview.view) return;
  // The queued resize makes GtkOverlay call on_get_child_position again, which reads the newly
  // stored position and size of a child.
  gtk_widget_queue_resize(GTK_WIDGET(webview.view));
}

GtkWindow* toplevel_of(const WebViewState& webview) {
  if (!webview.view) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(webview.view));
  // A web view not yet inside a GtkWindow gives null, and the callers then do nothing.
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace

// AppState look-ups.

std::shared_ptr<WebViewState> AppState::find_webview(std::string_view label) const {
  // Linear search over every window's web views; the callers in this file hold app.lock.
  for (const auto& window : windows)
    for (const auto& webview : window->webviews)
      if (webview->label == label) return webview;
  return nullptr;
}

std::shared_ptr<WindowState> AppState::find_window(std::string_view label) const {
  for (const auto& window : windows)
    if (window->label == label) return window;
  return nullptr;
}

void mark_event_loop_ended(AppState& app) { app.loop = LoopState::Ended; }

// WebView.

WebView::WebView(std::shared_ptr<WebViewState> state) : state_(std::move(state)) {}

const std::string& WebView::label() const { return state_->label; }

std::string WebView::window_label() const { return state_->window_label; }

AppHandle WebView::app() const { return AppHandle(state_->app); }

namespace {

// Posts a change of the web view; success means posted.
Result<void> post_change(const std::shared_ptr<WebViewState>& state, std::move_only_function<void(WebViewState&)> change) {
  // The change runs later on the main thread, so success only means it was posted. It may still
  // find the view gone and do nothing.
  bool posted = run_on_main(*state->app, [state, change = std::move(change)]() mutable { change(*state); });
  if (!posted) return std::unexpected(failed_to_send());
  return {};
}

}  // namespace

Result<void> WebView::eval(std::string script) const {
  return post_change(state_, [script = std::move(script)](WebViewState& state) {
    if (!state.view) return;
    // No callback is given, so the script's result and any error are discarded.
    webkit_web_view_evaluate_javascript(state.view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  });
}

Result<void> WebView::set_position(LogicalPosition position) const {
  return post_change(state_, [position](WebViewState& state) {
    // A child stores its new bounds and is laid out again, while a window's own web view moves its
    // toplevel window instead.
    if (state.is_child) {
      state.position = position;
      apply_bounds(state);
    } else if (GtkWindow* window = toplevel_of(state)) {
      gtk_window_move(window, to_pixels(position.x), to_pixels(position.y));
    }
  });
}

Result<void> WebView::set_size(LogicalSize size) const {
  return post_change(state_, [size](WebViewState& state) {
    if (state.is_child) {
      state.size = size;
      apply_bounds(state);
    } else if (GtkWindow* window = toplevel_of(state)) {
      // A window is resized to at least 1 × 1 pixel.
      gtk_window_resize(window, std::max(1, to_pixels(size.width)), std::max(1, to_pixels(size.height)));
    }
  });
}

Result<void> WebView::close() const {
  AppState& app = *state_->app;
  // Once the loop has ended nothing could be posted, so the lists are left untouched.
  if (app.loop == LoopState::Ended) return std::unexpected(failed_to_send());
  // The label is free at once; the widget goes when the main thread gets to it. Closing a
  // window's own web view closes the window.
  {
    std::lock_guard guard(app.lock);
    // A child is removed from every window's list. A window's own web view takes its whole window
    // out of app.windows, recognised by being that window's first web view.
    if (state_->is_child) {
      for (auto& window : app.windows) std::erase(window->webviews, state_);
    } else {
      std::erase_if(app.windows, [&](const auto& window) {
        return !window->webviews.empty() && window->webviews.front() == state_;
      });
    }
  }
  app.events.forget(*state_);
  // Destroying the toplevel of a window's own web view also runs on_window_destroy, which ends the
  // process when no windows remain and the loop is still running.
  return post_change(state_, [](WebViewState& state) {
    if (!state.view) return;
    if (state.is_child)
      gtk_widget_destroy(GTK_WIDGET(state.view));
    else if (GtkWindow* window = toplevel_of(state))
      gtk_widget_destroy(GTK_WIDGET(window));
  });
}

// Window.

Window::Window(std::shared_ptr<WindowState> state) : state_(std::move(state)) {}

const std::string& Window::label() const { return state_->label; }

AppHandle Window::app() const { return AppHandle(state_->app); }

std::vector<WebView> Window::webviews() const {
  // A snapshot taken under the lock; the handles share the states, not the list.
  std::lock_guard guard(state_->app->lock);
  std::vector<WebView> found;
  for (const auto& webview : state_->webviews) found.emplace_back(webview);
  return found;
}

void Window::add_child(WebViewSettings settings, LogicalPosition position, LogicalSize size,
                       std::move_only_function<void(Result<WebView>)> done) const {
  // create_child runs on the main thread, and its result, a web view or an error, is passed to
  // done.
  call_on_main_then<WebView>(
      *state_->app,
      [window = state_, settings = std::move(settings), position, size] {
        return create_child(window, settings, position, size);
      },
      std::move(done));
}

// WindowBuilder.

WindowBuilder::WindowBuilder(AppHandle app, std::string label, StartPage start_page)
    : app_(app.state()), label_(std::move(label)), start_page_(std::move(start_page)) {}

WindowBuilder& WindowBuilder::title(std::string title) {
  title_ = std::move(title);
  return *this;
}

WindowBuilder& WindowBuilder::inner_size(LogicalSize size) {
  inner_size_ = size;
  return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(LogicalSize size) {
  min_inner_size_ = size;
  return *this;
}

WindowBuilder& WindowBuilder::page_script(std::string source, Frames frames) {
  scripts_.push_back(PageScript{std::move(source), frames});
  return *this;
}

Result<Window> WindowBuilder::build() {
  // The spec copies the builder's fields, so the builder itself is left unchanged by build.
  WindowSpec spec{label_, start_page_, title_, inner_size_, min_inner_size_, scripts_};
  // create_window runs on the main thread, and its Result is what build returns.
  return call_on_main<Window>(*app_, [app = app_, spec = std::move(spec)] { return create_window(app, spec); });
}

}  // namespace zek::window_shell

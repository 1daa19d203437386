#pragma once
// Windows and web views, found by label. Handles are cheap, copyable and usable from any thread;
// what touches GTK is carried out on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/url/url.hpp"
#include "platform/window_shell/error.hpp"

namespace zek::window_shell {

class AppHandle;
struct AppState;
struct WindowState;
struct WebViewState;

// An absolute URL, or an application path such as "index.html" that resolves against the base
// address of the application's own pages (the local scheme, since the frontend is a folder).
struct AppPath {
  std::string path;
};
using StartPage = std::variant<url::Url, AppPath>;

enum class Frames { MainOnly, All };

struct PageScript {
  std::string source;
  Frames frames = Frames::MainOnly;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
};
struct LogicalSize {
  double width = 0;
  double height = 0;
};

class WebView {
 public:
  const std::string& label() const;
  std::string window_label() const;
  AppHandle app() const;

  // Runs a script in the web view's current page; success means it was handed to the engine.
  Result<void> eval(std::string script) const;
  // Posted to the main thread and carried out in order; success means posted.
  Result<void> set_position(LogicalPosition position) const;
  Result<void> set_size(LogicalSize size) const;
  // Posted; the label is free at once.
  Result<void> close() const;

  explicit WebView(std::shared_ptr<WebViewState> state);

 private:
  std::shared_ptr<WebViewState> state_;
  friend struct AppState;
};

// Settings of a new web view: every other setting keeps the shell's default.
struct WebViewSettings {
  std::string label;
  StartPage start_page;
};

class Window {
 public:
  const std::string& label() const;
  AppHandle app() const;
  std::vector<WebView> webviews() const;

  // Adds a child web view at a logical position and size. The creation is posted to the main
  // thread and the caller does not wait: done gets the new web view, or the error, as a task on
  // the run time. A child keeps its position and size when the window is resized.
  void add_child(WebViewSettings settings, LogicalPosition position, LogicalSize size,
                 std::move_only_function<void(Result<WebView>)> done) const;

  explicit Window(std::shared_ptr<WindowState> state);

 private:
  std::shared_ptr<WindowState> state_;
  friend struct AppState;
};

// A window holding one web view of the same label.
class WindowBuilder {
 public:
  WindowBuilder(AppHandle app, std::string label, StartPage start_page);
  WindowBuilder& title(std::string title);
  WindowBuilder& inner_size(LogicalSize size);
  WindowBuilder& min_inner_size(LogicalSize size);
  // Appended to the web view's scripts in call order; they run after the shell's and the
  // components' scripts, at document start.
  WindowBuilder& page_script(std::string source, Frames frames);
  // Creates the window on the main thread (waiting when called from another thread).
  Result<Window> build();

 private:
  std::shared_ptr<AppState> app_;
  std::string label_;
  StartPage start_page_;
  std::string title_;
  LogicalSize inner_size_{800, 600};
  std::optional<LogicalSize> min_inner_size_;
  std::vector<PageScript> scripts_;
};

struct Monitor {
  std::uint32_t width = 0;   // physical pixels
  std::uint32_t height = 0;  // physical pixels
  double scale_factor = 1;
};

}  // namespace zek::window_shell

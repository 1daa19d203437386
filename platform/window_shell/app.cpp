/*
 * Builds, runs and serves the application over one shared AppState. AppBuilder::build initializes
 * GTK, records the main thread and the program arguments, runs each component's initializer, and
 * moves everything into a new AppState. App::run then queues on_event_loop_ready as an idle source
 * and enters gtk_main, so the configured windows and the setup hook come into being only once the
 * loop turns. AppHandle reads that state, takes the state's lock for window and web view lookups,
 * and hands GDK work to the main thread through call_on_main.
 */
#include "platform/window_shell/app.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/bridge_key.hpp"
#include "platform/window_shell/main_thread.hpp"
#include "platform/window_shell/process.hpp"
#include "platform/window_shell/script_literal.hpp"

namespace zek::window_shell {
namespace {

// Ends through _exit with code 101, so no destructors or atexit handlers run.
[[noreturn]] void stop_after_failed_setup(const std::string& text) {
  std::string report = "Failed to setup app: " + text + "\n";
  std::fputs(report.c_str(), stderr);
  std::fflush(stdout);
  _exit(101);
}

// When the loop is ready: the embedded files' set-up, the configured windows, then the setup
// hook, once.
gboolean on_event_loop_ready(gpointer data) {
  // data is the heap-allocated shared_ptr owned by the idle source; its destroy callback frees it
  // after this returns.
  const auto& app = *static_cast<std::shared_ptr<AppState>*>(data);
  AppHandle handle(app);
  if (app->context.embedded_files) app->context.embedded_files->set_up(handle);
  for (const auto& description : app->context.config.app.windows) {
    if (!description.create_at_start) continue;
    // Each window created at start loads index.html. The first failure ends the process before the
    // setup hook runs.
    auto window = WindowBuilder(handle, description.label, AppPath{"index.html"}).build();
    if (!window) stop_after_failed_setup(window.error().text());
  }
  if (app->setup_hook) {
    auto outcome = app->setup_hook(handle);
    if (!outcome) stop_after_failed_setup("error encountered during setup hook: " + outcome.error());
  }
  // Removing the source makes this callback run only once.
  return G_SOURCE_REMOVE;
}

}  // namespace

// AppHandle.

AppHandle::AppHandle(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

std::optional<Window> AppHandle::get_window(std::string_view label) const {
  // The lock is held only for the lookup.
  std::lock_guard guard(state_->lock);
  if (auto window = state_->find_window(label)) return Window(window);
  return std::nullopt;
}

std::optional<WebView> AppHandle::get_webview(std::string_view label) const {
  std::lock_guard guard(state_->lock);
  if (auto webview = state_->find_webview(label)) return WebView(webview);
  return std::nullopt;
}

const PackageInfo& AppHandle::package_info() const { return state_->context.package_info; }

const AppConfig& AppHandle::config() const { return state_->context.config; }

const std::any* AppHandle::find_component_state(std::string_view name) const {
  // When names repeat, the first component with the name wins.
  for (const auto& component : state_->components)
    if (component.name == name) return &component.state;
  return nullptr;
}

Result<void> AppHandle::emit(std::string_view event, const json::Value& payload) const {
  auto listeners = state_->events.listeners_of(event);
  // With no listeners the payload is never serialized.
  if (listeners.empty()) return {};
  // Serialized once and shared by every listener's delivery script.
  std::string payload_literal = script_literal(payload);
  // Stops at the first failing eval and returns its error; the listeners after it get nothing.
  for (const auto& listener : listeners)
    if (auto delivered = WebView(listener.webview).eval(event_delivery_script(listener, payload_literal)); !delivered)
      return delivered;
  return {};
}

Result<std::optional<Monitor>> AppHandle::primary_monitor() const {
  return call_on_main<std::optional<Monitor>>(*state_, []() -> Result<std::optional<Monitor>> {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, 0, 0) : nullptr;
    if (!monitor) return std::optional<Monitor>();
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    int scale = gdk_monitor_get_scale_factor(monitor);
    // Logical geometry times the scale factor gives device pixels: 1920x1080 at scale 2 becomes
    // 3840x2160, with scale 2.0. std::max keeps a negative product from wrapping in the unsigned
    // cast.
    return Monitor{static_cast<std::uint32_t>(std::max(0, geometry.width * scale)),
                   static_cast<std::uint32_t>(std::max(0, geometry.height * scale)), static_cast<double>(scale)};
  });
}

std::vector<std::string> AppHandle::program_arguments() const { return window_shell::program_arguments(); }

void AppHandle::cleanup_before_exit() const { cleanup_process_before_exit(); }

void AppHandle::restart() const {
  if (on_main_thread()) restart_process();
  // The event loop carries the restart out; the calling task waits for good.
  if (!run_on_main(*state_, [] { restart_process(); })) restart_process();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// App.

App::App(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

AppHandle App::handle() const { return AppHandle(state_); }

void App::run() && {
  state_->loop = LoopState::Running;
  // The idle source owns its own copy of the shared_ptr, which keeps AppState alive until the
  // source is destroyed.
  attach_idle("[zek] event loop ready", on_event_loop_ready, new std::shared_ptr<AppState>(state_),
              [](gpointer data) { delete static_cast<std::shared_ptr<AppState>*>(data); });
  gtk_main();
  // Nothing in the shell quits the loop; should anything else, the process ends as after the
  // last window.
  mark_event_loop_ended(*state_);
  // _exit does not flush stdio buffers, so they are flushed here.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

// AppBuilder.

AppBuilder AppBuilder::with_defaults() {
  AppBuilder builder;
  builder.bridge_key_ = make_bridge_key();
  return builder;
}

AppBuilder& AppBuilder::add_component(Component component) {
  components_.push_back(std::move(component));
  return *this;
}

AppBuilder& AppBuilder::on_command(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::on_setup(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

std::expected<App, std::string> AppBuilder::build(AppContext context) && {
  // gtk_init_check fails without a display; the error quotes DISPLAY or says it is unset.
  if (!gtk_init_check(nullptr, nullptr))
    return std::unexpected("failed to create the event loop: cannot open the display (DISPLAY is " +
                           std::string(g_getenv("DISPLAY") ? "\"" + std::string(g_getenv("DISPLAY")) + "\"" : "unset") +
                           ")");
  // The thread that calls build is recorded as the main thread.
  remember_main_thread();
  record_process_arguments();

  auto state = std::make_shared<AppState>();
  for (auto& component : components_) {
    auto entry = context.config.plugins.find(component.name);
    // The component's entry in config.plugins, or null when it has none.
    const json::Value* settings = entry == context.config.plugins.end() ? nullptr : &entry->second;
    std::any component_state;
    if (component.initialize) {
      auto initialized = component.initialize(settings);
      // The first failing initializer ends build with "plugins.NAME: " before its text; later
      // components are not initialized.
      if (!initialized) return std::unexpected("plugins." + component.name + ": " + initialized.error());
      // A component without an initializer keeps an empty std::any, for which component_state
      // returns null.
      component_state = std::move(*initialized);
    }
    state->components.push_back({std::move(component.name), std::move(component_state), std::move(component.page_scripts)});
  }
  // The context is moved only after the loop, because the loop reads context.config.plugins.
  state->context = std::move(context);
  state->bridge_key = std::move(bridge_key_);
  state->command_handler = std::move(command_handler_);
  state->setup_hook = std::move(setup_hook_);
  return App(std::move(state));
}

}  // namespace zek::window_shell

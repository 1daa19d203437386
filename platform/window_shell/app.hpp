#pragma once
// Building and running the application: the builder with its components, command handler and
// setup hook; the running application's handle, shared by every task and thread.

#include <any>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.hpp"
#include "platform/window_shell/call.hpp"
#include "platform/window_shell/error.hpp"
#include "platform/window_shell/window.hpp"
#include "platform/window_shell/app_context.hpp"

namespace zek::window_shell {

// Copyable, thread-safe handle to the running application (shared ownership of its state).
class AppHandle {
 public:
  std::optional<Window> get_window(std::string_view label) const;
  // Searches the web views of every window.
  std::optional<WebView> get_webview(std::string_view label) const;

  const PackageInfo& package_info() const;
  const AppConfig& config() const;

  // The state a component's initializer gave, or null.
  template <class T>
  std::shared_ptr<const T> component_state(std::string_view name) const {
    const std::any* state = find_component_state(name);
    if (!state) return nullptr;
    auto* typed = std::any_cast<std::shared_ptr<const T>>(state);
    return typed ? *typed : nullptr;
  }

  // Emits an event to every page that subscribed to it.
  Result<void> emit(std::string_view event, const json::Value& payload) const;

  // GDK's monitor at the point (0, 0), or none.
  Result<std::optional<Monitor>> primary_monitor() const;

  // The arguments the program was started with, after its path, as recorded when the
  // application was built.
  std::vector<std::string> program_arguments() const;

  // What runs before the process hands over to another program or ends for a restart.
  void cleanup_before_exit() const;
  // Clean-up, then the same program with the same arguments; this process ends.
  [[noreturn]] void restart() const;

  explicit AppHandle(std::shared_ptr<AppState> state);
  const std::shared_ptr<AppState>& state() const { return state_; }

 private:
  const std::any* find_component_state(std::string_view name) const;
  std::shared_ptr<AppState> state_;
};

// A platform component registered with the builder.
struct Component {
  std::string name;
  // Reads the component's entry of the plugin settings (null when there is none) and gives the
  // component's state, kept for the life of the application, or the component's error text.
  std::function<std::expected<std::any, std::string>(const json::Value* settings)> initialize;
  // Page scripts put into every page of every web view, after the shell's own.
  std::vector<std::string> page_scripts;
};

// Gets every call that the bridge admits whose name does not begin with "plugin:". Returns true
// when it took the call (and with it the duty to answer); false makes the bridge answer
// "Command NAME not found".
using CommandHandler = std::function<bool(Call& call)>;

// Runs once on the main thread when the event loop is ready.
using SetupHook = std::function<std::expected<void, std::string>(const AppHandle& app)>;

class App {
 public:
  AppHandle handle() const;
  // Runs the event loop on the main thread; the process ends from it (0 when the last window
  // closes, 101 after a failed setup hook).
  [[noreturn]] void run() &&;

  explicit App(std::shared_ptr<AppState> state);

 private:
  std::shared_ptr<AppState> state_;
};

class AppBuilder {
 public:
  // The shell's defaults; makes this run's bridge key.
  static AppBuilder with_defaults();

  AppBuilder& add_component(Component component);
  AppBuilder& on_command(CommandHandler handler);
  AppBuilder& on_setup(SetupHook hook);

  // Creates the event loop, initializes the components in the order added and takes the
  // configuration. The error text is the shell's diagnostic, e.g. "plugins.updater: ...".
  std::expected<App, std::string> build(AppContext context) &&;

 private:
  AppBuilder() = default;
  std::string bridge_key_;
  std::vector<Component> components_;
  CommandHandler command_handler_;
  SetupHook setup_hook_;
};

}  // namespace zek::window_shell

#pragma once
// What the window shell's tests share: configurations made by hand, and running script in the
// shell's own web views while the test thread spins the GTK main loop.

#include <webkit2/webkit2.h>

#include <chrono>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/window_shell/window_shell.hpp"

namespace zek::testing {

using namespace std::chrono_literals;

// Embedded files held in memory, uncompressed.
class MemoryFiles final : public window_shell::EmbeddedFiles {
 public:
  explicit MemoryFiles(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> enumerate() const override { return {}; }
  std::vector<std::string> page_hashes(std::string_view) const override { return {}; }

 private:
  std::map<std::string, std::string> files_;
};

struct ContextOptions {
  std::map<std::string, std::string> files = {{"/index.html", "<!doctype html><title>local</title><p>local page"}};
  window_shell::CommandGrants grants;
  std::optional<std::vector<std::string_view>> page_api_scripts;
};

window_shell::AppContext make_context(ContextOptions options = {});

// A grant entry that holds for every page of the given origin in every window.
window_shell::GrantEntry grant_everywhere(window_shell::GrantEntry::Origin origin);

WebKitWebView* native_view(const window_shell::WebView& webview);
GtkWindow* native_window(const window_shell::Window& window);

template <class Done>
bool spin_until(Done done, std::chrono::milliseconds limit = 10s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  return true;
}

void spin_for(std::chrono::milliseconds duration);

// Adds a child web view from the test thread and spins the main loop until its result is back.
window_shell::Result<window_shell::WebView> add_child_and_wait(const window_shell::Window& window,
                                                               window_shell::WebViewSettings settings,
                                                               window_shell::LogicalPosition position,
                                                               window_shell::LogicalSize size);

// The web view's place in its window's content and its allocated size, in GTK's pixels.
GdkRectangle allocation_of(const window_shell::WebView& webview);
std::string describe(const GdkRectangle& allocation);
// Spins the main loop until the web view is allocated there (up to five seconds).
bool allocated_as(const window_shell::WebView& webview, int x, int y, int width, int height);

// Runs the body of an async function in the web view's main frame and gives its result as JSON
// (undefined as null), or the text of what it threw (a thrown string as itself).
std::expected<nlohmann::json, std::string> run_in(const window_shell::WebView& webview, const std::string& body,
                                                  std::chrono::milliseconds limit = 10s);
// The same in a script world of the given name, in the main frame.
std::expected<nlohmann::json, std::string> run_in_world(const window_shell::WebView& webview, const std::string& world,
                                                        const std::string& body);

// Waits until the document has loaded at an address that starts with the given text.
bool wait_for_page(const window_shell::WebView& webview, const std::string& address_prefix,
                   std::chrono::milliseconds limit = 20s);

// The result of invoking a command from the page through the entry (a function of the page's
// that returns a promise): {"ok": value} or {"error": reason}.
std::expected<nlohmann::json, std::string> invoke_from(const window_shell::WebView& webview, const std::string& command,
                                                       const std::string& args_js = "{}",
                                                       const std::string& entry = "window.__ZEK_BRIDGE__.invoke");

}  // namespace zek::testing

namespace zek::testing {

// Builds an application for each test and closes its windows afterwards. The event loop is the
// test thread's own: the test spins it while it waits, so App::run (which never returns) is not
// used here.
class ShellTest : public ::testing::Test {
 protected:
  void TearDown() override;

  window_shell::AppHandle build(ContextOptions options = {}, window_shell::CommandHandler handler = nullptr,
                                std::vector<window_shell::Component> components = {});
  window_shell::AppHandle build_with(window_shell::AppContext context, window_shell::CommandHandler handler = nullptr,
                                     std::vector<window_shell::Component> components = {});
  // A window whose web view shows the start page and has finished loading it.
  window_shell::Window open_window(const std::string& label, window_shell::StartPage start_page,
                                   std::vector<window_shell::PageScript> scripts = {});
  window_shell::WebView main_webview(const window_shell::Window& window);

  // A command's answers as invoke_from gives them.
  static nlohmann::json ok(nlohmann::json value = nullptr) { return {{"ok", std::move(value)}}; }
  static nlohmann::json error(std::string text) { return {{"error", std::move(text)}}; }

  std::optional<window_shell::App> app_;
};

window_shell::StartPage app_path(std::string path);
window_shell::StartPage external(const std::string& address);

}  // namespace zek::testing

/*
 * Shared helpers for the window shell's tests: a private data folder set up at start, embedded
 * files held in memory, hand-made application contexts, and ways to run script in a web view while
 * the test thread itself drives the GTK main loop. Every wait here (spin_until, wait_for_page,
 * add_child_and_wait, run_function) iterates the default main context until a condition holds or a
 * time limit passes, so callbacks from WebKit and the shell arrive on the test thread. ShellTest
 * builds one application per test and keeps it in app_. Its windows get a fixed title and an
 * 800×600 inner size, and TearDown closes the first web view of each window.
 */
#include "tests/window_shell/shell_test_support.hpp"

#include <stdlib.h>

#include <future>

#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/gtk_ptr.hpp"

namespace zek::testing {

using window_shell::GCharPtr;

namespace {
// Local storage and caches of the tests' pages go to a folder of this test program's own.
const bool kPrivateDataFolders = [] {
  // mkdtemp fills in the XXXXXX in place, so the name must be a writable array; if it fails, the
  // environment stays as it was.
  char folder[] = "/tmp/zek-shell-test-XXXXXX";
  if (mkdtemp(folder)) {
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("XDG_CACHE_HOME", folder, 1);
  }
  // The value is unused; it exists only so the lambda runs at static initialization.
  return true;
}();
}  // namespace

// Keys match exactly, case included; an unknown key gives nullopt, and a found file comes back as
// a new vector of its bytes.
std::optional<std::vector<std::uint8_t>> MemoryFiles::get(std::string_view key) const {
  auto found = files_.find(std::string(key));
  if (found == files_.end()) return std::nullopt;
  return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
}

window_shell::AppContext make_context(ContextOptions options) {
  window_shell::AppContext context;
  context.config.product_name = "Marlowbay 晴川";
  context.config.version = "0.2.0";
  context.config.identifier = "cn.dovrel.zek.desktop.tests";
  context.config.build.frontend_source = std::filesystem::path("../dist");
  context.package_info.name = "Marlowbay 晴川";
  context.package_info.version = semver::Version{0, 2, 0, {}, {}};
  // The files from the options move into a MemoryFiles that the context holds through a
  // unique_ptr.
  context.embedded_files = std::make_unique<MemoryFiles>(std::move(options.files));
  context.permissions.grants = std::move(options.grants);
  context.page_api_scripts = std::move(options.page_api_scripts);
  return context;
}

// "*" for both the remote URLs and the window labels.
window_shell::GrantEntry grant_everywhere(window_shell::GrantEntry::Origin origin) {
  window_shell::GrantEntry entry;
  entry.origin = origin;
  entry.remote_urls = {"*"};
  entry.window_labels = {"*"};
  return entry;
}

WebKitWebView* native_view(const window_shell::WebView& webview) {
  return window_shell::AppState::state_of(webview)->view;
}

GtkWindow* native_window(const window_shell::Window& window) {
  return window_shell::AppState::state_of(window)->window;
}

void spin_for(std::chrono::milliseconds duration) {
  // A condition that never holds makes spin_until iterate the loop for the whole duration.
  spin_until([] { return false; }, duration);
}

GdkRectangle allocation_of(const window_shell::WebView& webview) {
  GtkWidget* widget = GTK_WIDGET(native_view(webview));
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  // The allocation's x and y are relative to the parent widget; translating them to the toplevel
  // gives the place in the window, while width and height stay as allocated.
  gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &allocation.x, &allocation.y);
  return allocation;
}

std::string describe(const GdkRectangle& a) {
  return std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
         std::to_string(a.height);
}

bool allocated_as(const window_shell::WebView& webview, int x, int y, int width, int height) {
  return spin_until(
      [&] {
        auto a = allocation_of(webview);
        return a.x == x && a.y == y && a.width == width && a.height == height;
      },
      5s);
}

window_shell::Result<window_shell::WebView> add_child_and_wait(const window_shell::Window& window,
                                                               window_shell::WebViewSettings settings,
                                                               window_shell::LogicalPosition position,
                                                               window_shell::LogicalSize size) {
  // The promise is held by a shared_ptr the callback also owns, so it stays alive even if this
  // function throws after the time-out.
  auto made = std::make_shared<std::promise<window_shell::Result<window_shell::WebView>>>();
  auto result = made->get_future();
  window.add_child(std::move(settings), position, size,
                   [made](window_shell::Result<window_shell::WebView> outcome) { made->set_value(std::move(outcome)); });
  // wait_for(0s) only polls; spin_until's default limit of ten seconds applies.
  if (!spin_until([&] { return result.wait_for(0s) == std::future_status::ready; }))
    throw std::runtime_error("the child web view's creation did not come back");
  return result.get();
}

namespace {

// Filled by WebKit when the function has settled; a run that timed out leaves it to WebKit.
struct FunctionRun {
  // Stays empty until finished runs, which is how run_function knows the call has settled.
  std::optional<std::expected<nlohmann::json, std::string>> outcome;

  static void finished(GObject* view, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    auto& outcome = static_cast<FunctionRun*>(data)->outcome;
    if (value == nullptr) {
      // The error's message, or "unknown error" when WebKit gave none.
      outcome = std::unexpected(std::string(error == nullptr ? "unknown error" : error->message));
      g_clear_error(&error);
      return;
    }
    // Undefined gives no text and so JSON null; any other value is serialized by JavaScriptCore
    // and parsed back; GCharPtr owns the text.
    GCharPtr text(jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0));
    g_object_unref(value);
    outcome = text ? nlohmann::json::parse(text.get()) : nlohmann::json(nullptr);
  }
};

std::expected<nlohmann::json, std::string> run_function(const window_shell::WebView& webview, const char* world,
                                                        const std::string& body, std::chrono::milliseconds limit) {
  // On the heap because the callback may come after a time-out; a timed-out run is not deleted, so
  // a late callback still writes into live memory.
  auto* run = new FunctionRun;
  // A null world means the page's own script world; no arguments and no cancellable are passed.
  webkit_web_view_call_async_javascript_function(native_view(webview), body.c_str(), static_cast<gssize>(body.size()),
                                                 nullptr, world, nullptr, nullptr, FunctionRun::finished, run);
  if (!spin_until([&] { return run->outcome.has_value(); }, limit)) return std::unexpected(std::string("timed out"));
  // Moved out before the run is deleted.
  auto outcome = std::move(*run->outcome);
  delete run;
  return outcome;
}

}  // namespace

std::expected<nlohmann::json, std::string> run_in(const window_shell::WebView& webview, const std::string& body,
                                                  std::chrono::milliseconds limit) {
  return run_function(webview, nullptr, body, limit);
}

std::expected<nlohmann::json, std::string> run_in_world(const window_shell::WebView& webview, const std::string& world,
                                                        const std::string& body) {
  // Always the ten-second limit.
  return run_function(webview, world.c_str(), body, 10s);
}

bool wait_for_page(const window_shell::WebView& webview, const std::string& address_prefix,
                   std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const char* uri = webkit_web_view_get_uri(native_view(webview));
    // A page counts as ready only when its address starts with the prefix, the engine reports no
    // load in progress, and readyState is "complete".
    if (uri && std::string_view(uri).starts_with(address_prefix) &&
        !webkit_web_view_is_loading(native_view(webview))) {
      // A two-second limit so a page that does not answer costs one try, not the whole limit.
      auto ready = run_in(webview, "return document.readyState;", 2s);
      if (ready && *ready == "complete") return true;
    }
    // Checks every 10ms of loop iteration until the deadline.
    spin_for(10ms);
  }
  return false;
}

std::expected<nlohmann::json, std::string> invoke_from(const window_shell::WebView& webview, const std::string& command,
                                                       const std::string& args_js, const std::string& entry) {
  // The command is JSON-encoded into a string literal while args_js is inserted as raw JavaScript;
  // the await sits inside try, so a rejection comes back as {error: e}.
  return run_in(webview, "try { return {ok: await " + entry + "(" + nlohmann::json(command).dump() + ", " + args_js +
                             ")}; } catch (e) { return {error: e}; }");
}

}  // namespace zek::testing

namespace zek::testing {

void ShellTest::TearDown() {
  // Nothing to close when the test built no application.
  if (!app_) return;
  auto handle = app_->handle();
  auto& state = *handle.state();
  std::vector<window_shell::WebView> owners;
  {
    // The first web view of each window is collected under the state's lock; the closes happen
    // after the lock is released.
    std::lock_guard guard(state.lock);
    for (const auto& window : state.windows)
      if (!window->webviews.empty()) owners.emplace_back(window->webviews.front());
  }
  // Closes are skipped once the event loop has ended.
  if (state.loop != window_shell::LoopState::Ended)
    for (const auto& webview : owners) (void)webview.close();
  // Gives the loop 50ms so the closes are processed before the next test.
  spin_for(50ms);
}

window_shell::AppHandle ShellTest::build(ContextOptions options, window_shell::CommandHandler handler,
                                         std::vector<window_shell::Component> components) {
  return build_with(make_context(std::move(options)), std::move(handler), std::move(components));
}

window_shell::AppHandle ShellTest::build_with(window_shell::AppContext context, window_shell::CommandHandler handler,
                                              std::vector<window_shell::Component> components) {
  auto builder = window_shell::AppBuilder::with_defaults();
  // Components are added in the given order.
  for (auto& component : components) builder.add_component(std::move(component));
  if (handler) builder.on_command(std::move(handler));
  auto app = std::move(builder).build(std::move(context));
  // A failed build throws with the builder's error text, failing the test.
  if (!app) throw std::runtime_error("building the application failed: " + app.error());
  // Kept so TearDown and later calls can reach the application.
  app_.emplace(std::move(*app));
  return app_->handle();
}

window_shell::Window ShellTest::open_window(const std::string& label, window_shell::StartPage start_page,
                                            std::vector<window_shell::PageScript> scripts) {
  window_shell::WindowBuilder builder(app_->handle(), label, std::move(start_page));
  builder.title("test window").inner_size({800, 600});
  // Each script keeps its own frames setting.
  for (auto& script : scripts) builder.page_script(std::move(script.source), script.frames);
  auto window = builder.build();
  if (!window) throw std::runtime_error("creating the window failed: " + window.error().text());
  return *window;
}

// Assumes the window has at least one web view.
window_shell::WebView ShellTest::main_webview(const window_shell::Window& window) { return window.webviews().front(); }

window_shell::StartPage app_path(std::string path) { return window_shell::AppPath{std::move(path)}; }

window_shell::StartPage external(const std::string& address) {
  auto parsed = url::parse(address);
  // An address that does not parse throws rather than giving a start page.
  if (!parsed) throw std::runtime_error("not a URL: " + address);
  return *parsed;
}

}  // namespace zek::testing

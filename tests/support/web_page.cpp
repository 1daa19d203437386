/*
 * Drives one WebKitGTK web view inside a shown GTK toplevel window, all on the calling thread. The
 * constructor wires in the user scripts, an ephemeral web context that can serve custom_pages
 * under custom_scheme, and load signals that write flags into the heap-held State. Each waiting
 * call starts an asynchronous WebKit operation, then spins the default main context through
 * spin_until until a callback sets a flag or the deadline passes. Script runs and snapshots give
 * their callback a heap record that is deleted only when the callback ran in time.
 */
#include "tests/support/web_page.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <optional>
#include <thread>

namespace zek::testing {

struct WebPage::State {
  WebPageOptions options;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Loads wait for load_finished and only then read load_failed, so a failed load also ends its
  // wait once WebKit reports the load finished.
  bool load_finished = false;
  bool load_failed = false;
};

namespace {

using Clock = std::chrono::steady_clock;

// Spins the default main context until done() or the deadline.
template <class Done>
bool spin_until(Done done, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  // done() is tested before the deadline, so a condition already true returns true even with a
  // zero limit, while a false one then returns false without a single iteration.
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    // A non-blocking iteration returns FALSE when nothing was ready; the 1 ms sleep keeps the wait
    // from spinning a core at full load.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<WebPage::State*>(data)->load_finished = true;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  static_cast<WebPage::State*>(data)->load_failed = true;
  return FALSE;
}

void serve_custom_page(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<WebPage::State*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request);
  // Paths are matched exactly and in order, so for a repeated path only the first body is ever
  // served.
  for (const auto& [page_path, body] : state->options.custom_pages) {
    if (page_path != path) continue;
    // The stream owns a g_strdup copy that it frees with g_free, so it does not depend on the
    // options string.
    GInputStream* stream = g_memory_input_stream_new_from_data(g_strdup(body.c_str()),
                                                               static_cast<gssize>(body.size()), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()), "text/html");
    g_object_unref(stream);
    return;
  }
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such test page");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

WebPage::WebPage(WebPageOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Scripts are added in the order given; the manager keeps its own reference, so the local one is
  // released at once.
  for (const auto& script : state_->options.scripts) {
    WebKitUserScript* user_script = webkit_user_script_new(
        script.source.c_str(),
        script.all_frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
  }
  // A context of its own, so that a custom scheme can be registered for this page alone.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  // With an empty scheme nothing is registered and custom_pages go unused; once registered as
  // secure, the scheme's pages count as secure to the security manager.
  if (!state_->options.custom_scheme.empty()) {
    webkit_web_context_register_uri_scheme(context, state_->options.custom_scheme.c_str(), serve_custom_page,
                                           state_.get(), nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                           state_->options.custom_scheme.c_str());
  }
  state_->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, nullptr));
  g_object_unref(context);
  g_object_unref(content);
  g_signal_connect(state_->view, "load-changed", G_CALLBACK(on_load_changed), state_.get());
  g_signal_connect(state_->view, "load-failed", G_CALLBACK(on_load_failed), state_.get());

  // The window is really shown, so the view is mapped and laid out at width by height, which the
  // visible-region snapshot relies on.
  state_->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(state_->window), state_->options.width, state_->options.height);
  gtk_container_add(GTK_CONTAINER(state_->window), GTK_WIDGET(state_->view));
  gtk_widget_show_all(state_->window);
}

WebPage::~WebPage() {
  if (state_->window) gtk_widget_destroy(state_->window);
  // Destroying the window also destroys the view; the short pump lets work queued by that teardown
  // run while State still exists.
  pump_main_loop(std::chrono::milliseconds(20));
}

bool WebPage::load_html(const std::string& html, const std::string& base_uri) {
  // Both flags are cleared first so a previous load's result cannot end this wait at once.
  state_->load_finished = state_->load_failed = false;
  webkit_web_view_load_html(state_->view, html.c_str(), base_uri.c_str());
  return spin_until([&] { return state_->load_finished; }, std::chrono::seconds(20)) && !state_->load_failed;
}

bool WebPage::load_uri(const std::string& uri) {
  state_->load_finished = state_->load_failed = false;
  webkit_web_view_load_uri(state_->view, uri.c_str());
  return spin_until([&] { return state_->load_finished; }, std::chrono::seconds(20)) && !state_->load_failed;
}

std::string WebPage::uri() const {
  const char* uri = webkit_web_view_get_uri(state_->view);
  return uri ? uri : "";
}

namespace {
struct PendingRun {
  bool done = false;
  std::expected<nlohmann::json, std::string> result = std::unexpected(std::string("not finished"));
};

void on_run_finished(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingRun*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // A null value means the call failed; the exception's message, or a fixed text when no error
  // came, becomes the unexpected result.
  if (!value) {
    pending->result = std::unexpected(std::string(error ? error->message : "unknown error"));
    if (error) g_error_free(error);
  } else {
    if (jsc_value_is_undefined(value)) {
      pending->result = nlohmann::json(nullptr);
    } else {
      // Other values go through JSON text and back; a value with no JSON form gives null text and
      // becomes null too.
      char* text = jsc_value_to_json(value, 0);
      pending->result = text ? nlohmann::json::parse(text) : nlohmann::json(nullptr);
      g_free(text);
    }
    g_object_unref(value);
  }
  pending->done = true;
}
}  // namespace

std::expected<nlohmann::json, std::string> WebPage::run(const std::string& function_body,
                                                        std::chrono::milliseconds limit) {
  // The pending record outlives a timed-out call: WebKit may still call back later.
  auto* pending = new PendingRun;
  webkit_web_view_call_async_javascript_function(state_->view, function_body.c_str(),
                                                 static_cast<gssize>(function_body.size()), nullptr, nullptr,
                                                 nullptr, nullptr, on_run_finished, pending);
  // On success the record is moved out and freed here; only the time-out path leaves it allocated.
  if (!spin_until([&] { return pending->done; }, limit)) return std::unexpected(std::string("timed out"));
  auto result = std::move(pending->result);
  delete pending;
  return result;
}

bool WebPage::wait_until(const std::string& expression, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    // Each try is bounded by 5 seconds regardless of limit, so one slow run can carry the wait
    // past it; Boolean() turns any truthy result into JSON true, and a thrown error counts as not
    // yet.
    auto value = run("return Boolean(" + expression + ");", std::chrono::seconds(5));
    if (value && *value == true) return true;
    pump_main_loop(std::chrono::milliseconds(20));
  }
  return false;
}

namespace {
struct PendingSnapshot {
  bool done = false;
  cairo_surface_t* surface = nullptr;
};
void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingSnapshot*>(data);
  pending->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  pending->done = true;
}
}  // namespace

bool WebPage::snapshot_png(const std::string& path) {
  auto* pending = new PendingSnapshot;
  webkit_web_view_get_snapshot(state_->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               nullptr, on_snapshot, pending);
  if (!spin_until([&] { return pending->done; }, std::chrono::seconds(10))) return false;
  bool ok = pending->surface && cairo_surface_write_to_png(pending->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  if (pending->surface) cairo_surface_destroy(pending->surface);
  delete pending;
  return ok;
}

void* WebPage::native_view() const { return state_->view; }

void pump_main_loop(std::chrono::milliseconds duration) {
  // The condition never holds, so this always spins for the whole duration, dispatching whatever
  // is ready.
  spin_until([] { return false; }, duration);
}

}  // namespace zek::testing

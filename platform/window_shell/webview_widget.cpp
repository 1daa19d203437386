/*
 * Builds the WebKit web views of the shell. Each gets its own user content manager with the page
 * scripts and the bridge's message handler, while all of them share one process-wide web context.
 * A shared WebViewState is attached to the widget and given to each signal connection. The
 * handlers keep that state in step with the widget: a committed load records the address and drops
 * the document's subscriptions, navigation from a remote page into the local scheme is refused,
 * and destruction clears the view pointer and removes the state from every window's list. The file
 * also converts logical sizes to pixels and resolves start pages to addresses.
 */
#include <cmath>
#include <cstdio>

#include "platform/url/url.hpp"
#include "platform/window_shell/app_state.hpp"
#include "platform/window_shell/bridge.hpp"
#include "platform/window_shell/downloads.hpp"
#include "platform/window_shell/gl_renderer.hpp"
#include "platform/window_shell/gtk_ptr.hpp"
#include "platform/window_shell/local_scheme.hpp"
#include "platform/window_shell/page_origin.hpp"
#include "platform/window_shell/page_scripts.hpp"
#include "platform/window_shell/process_recovery.hpp"
#include "platform/window_shell/widgets.hpp"

namespace zek::window_shell {
namespace {

// Key under which create_webview attaches a heap-held shared_ptr to the widget, which
// webview_state_of reads back.
constexpr const char* kWebViewStateKey = "zek-webview-state";

// One web context for the process: the local scheme can be registered only once per context,
// and the handler finds the application through the requesting web view.
WebKitWebContext* shared_web_context(const AppState& app) {
  // Built on the first call only. The app passed on later calls is not read, so the first caller's
  // identifier names the data and cache directories.
  static WebKitWebContext* context = [&] {
    std::string name = app.context.config.identifier.empty() ? "zek-desktop" : app.context.config.identifier;
    GCharPtr data(g_build_filename(g_get_user_data_dir(), name.c_str(), nullptr));
    GCharPtr cache(g_build_filename(g_get_user_cache_dir(), name.c_str(), nullptr));
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.get(), "base-cache-directory", cache.get(), nullptr));
    WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager.get());
    register_local_scheme(made);
    handle_downloads(made);
    return made;
  }();
  return context;
}

void on_script_message_received(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  // The connection data is read as the shared_ptr given to connect_owned, so handle_page_message
  // receives shared ownership of the state.
  auto& webview = *static_cast<std::shared_ptr<WebViewState>*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Only string values are passed on. Any other value is reported on standard error and dropped.
  if (!jsc_value_is_string(value)) {
    std::fputs("the bridge ignored a page message that is not a well-formed call\n", stderr);
    return;
  }
  GCharPtr text(jsc_value_to_string(value));
  handle_page_message(webview, text.get());
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& webview = owned<WebViewState>(data);
  const char* uri = webkit_web_view_get_uri(view);
  // A null address is kept as empty text, which on_decide_policy treats as not remote.
  webview.committed_uri = uri ? uri : "";
  // Subscriptions belong to the document that made them.
  webview.app->events.forget(webview);
}

// Messages of an old document may still arrive after a new one has committed; refusing every
// way from a remote page into the local scheme keeps a remote page from ever being judged local.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto& webview = owned<WebViewState>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  GCharPtr scheme(target ? g_uri_parse_scheme(target) : nullptr);
  // The scheme is compared without regard to ASCII case, so an upper-case spelling of the local
  // scheme is refused too.
  bool into_local_scheme = scheme && g_ascii_strcasecmp(scheme.get(), std::string(kLocalScheme).c_str()) == 0;
  // Before the first commit the view counts as not remote, so its first load may go into the local
  // scheme.
  bool from_remote_page = !webview.committed_uri.empty() && !is_local_page_address(webview.committed_uri);
  if (into_local_scheme && from_remote_page) {
    // Ignoring the decision and returning TRUE stops the navigation. Returning FALSE leaves every
    // other decision to the engine's default.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// What the engine does for the user around the page: drawing that suits this machine's GL, and
// recovery when the web process ends.
void set_up_engine_behaviour(WebKitWebView* view) {
  apply_gl_policy(webkit_web_view_get_settings(view));
  recover_when_web_process_ends(view);
}

void on_webview_destroy(GtkWidget*, gpointer data) {
  auto& webview = owned<WebViewState>(data);
  // Cleared first, so queued changes that check view leave the destroyed widget alone.
  webview.view = nullptr;
  AppState& app = *webview.app;
  app.events.forget(webview);
  // The window lists are changed under app.lock, the same lock window.cpp takes to read and change
  // them.
  std::lock_guard guard(app.lock);
  for (auto& window : app.windows)
    std::erase_if(window->webviews, [&](const auto& held) { return held.get() == &webview; });
}

}  // namespace

std::shared_ptr<WebViewState> webview_state_of(WebKitWebView* view) {
  if (!view) return nullptr;
  auto* held = static_cast<std::shared_ptr<WebViewState>*>(g_object_get_data(G_OBJECT(view), kWebViewStateKey));
  return held ? *held : nullptr;
}

int to_pixels(double logical) {
  // Clamped to ±2^24 before rounding, so lround and the int cast stay in range, and NaN gives 0.
  // Examples: 1e30 becomes 16777216, and 2.5 rounds away from zero to 3.
  constexpr double kLimit = 1 << 24;
  if (std::isnan(logical)) return 0;
  return static_cast<int>(std::lround(std::clamp(logical, -kLimit, kLimit)));
}

Result<std::string> start_page_address(const AppState& app, const StartPage& start_page) {
  if (const auto* address = std::get_if<url::Url>(&start_page)) return address->href();
  const auto& frontend = app.context.config.build.frontend_source;
  // An application path resolves against kLocalBase, or against the frontend URL when the build
  // configuration names one. A parse failure of either address becomes a Runtime error.
  std::string base(kLocalBase);
  if (frontend)
    if (const auto* address = std::get_if<FrontendUrl>(&*frontend)) base = address->url;
  auto base_url = url::parse(base);
  if (!base_url) return std::unexpected(Error{Error::Kind::Runtime, base_url.error()});
  auto resolved = url::parse(std::get<AppPath>(start_page).path, &*base_url);
  if (!resolved) return std::unexpected(Error{Error::Kind::Runtime, resolved.error()});
  return resolved->href();
}

std::shared_ptr<WebViewState> create_webview(const std::shared_ptr<AppState>& app, const std::string& window_label,
                                             const std::string& label, bool is_child,
                                             const std::vector<PageScript>& own_scripts) {
  auto webview = std::make_shared<WebViewState>();
  webview->app = app;
  webview->label = label;
  webview->window_label = window_label;
  webview->is_child = is_child;

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  // Scripts are added in the order page_scripts_for returns and run at document start. Frames::All
  // also injects them into subframes; otherwise only the top frame gets them.
  for (const auto& script : page_scripts_for(*app, window_label, label, own_scripts)) {
    WebKitUserScript* user_script = webkit_user_script_new(
        script.source.c_str(),
        script.frames == Frames::All ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), user_script);
    // The content manager keeps its own reference to the script, so this one is dropped.
    webkit_user_script_unref(user_script);
  }
  // The detailed signal name limits this handler to messages posted to kMessageHandlerName.
  std::string message_signal = std::string("script-message-received::") + kMessageHandlerName;
  connect_owned(content.get(), message_signal.c_str(), G_CALLBACK(on_script_message_received), webview);
  webkit_user_content_manager_register_script_message_handler(content.get(), kMessageHandlerName);

  // Every web view uses the one shared context, but the content manager is per view, so scripts
  // and the message handler stay with this view.
  webview->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shared_web_context(*app),
                                               "user-content-manager", content.get(), nullptr));
  // The widget holds its own shared_ptr copy, which is deleted when the widget's data is freed, so
  // webview_state_of finds the state for as long as the widget lives.
  g_object_set_data_full(G_OBJECT(webview->view), kWebViewStateKey, new std::shared_ptr<WebViewState>(webview),
                         [](gpointer held) { delete static_cast<std::shared_ptr<WebViewState>*>(held); });
  connect_owned(webview->view, "load-changed", G_CALLBACK(on_load_changed), webview);
  connect_owned(webview->view, "decide-policy", G_CALLBACK(on_decide_policy), webview);
  connect_owned(webview->view, "destroy", G_CALLBACK(on_webview_destroy), webview);
  set_up_engine_behaviour(webview->view);
  return webview;
}

}  // namespace zek::window_shell

#pragma once
// A bare WebKitGTK web view in a real window, for testing page scripts and pages without the
// window shell: load a page, run script in it, wait for conditions, take a snapshot.
// Needs a display (see xvfb.hpp) and gtk_init before use; everything runs on the calling thread,
// which spins the GTK main loop while it waits.

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zek::testing {

struct UserScript {
  std::string source;
  bool all_frames = false;  // false: top frame only
};

struct WebPageOptions {
  std::vector<UserScript> scripts;  // injected at document start, in this order
  int width = 1024;
  int height = 768;
  // Schemes served from memory: scheme name to (path to HTML). "zek-test" for example.
  std::string custom_scheme;
  std::vector<std::pair<std::string, std::string>> custom_pages;  // path ("/a.html") to body
};

class WebPage {
 public:
  explicit WebPage(WebPageOptions options = {});
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;
  ~WebPage();

  // Loads and waits for the load to finish; false on failure or after the limit.
  bool load_html(const std::string& html, const std::string& base_uri = "http://127.0.0.1/");
  bool load_uri(const std::string& uri);
  std::string uri() const;

  // Runs the body of an async function in the page's main frame and gives its result as JSON
  // (undefined becomes null), or the exception's message.
  std::expected<nlohmann::json, std::string> run(const std::string& function_body,
                                                 std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Runs the script until it yields true, or the limit passes.
  bool wait_until(const std::string& expression, std::chrono::milliseconds limit = std::chrono::seconds(10));

  // Saves what the view shows as PNG.
  bool snapshot_png(const std::string& path);

  // The WebKitWebView*, for tests that need the engine directly.
  void* native_view() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Spins the GTK main loop for the given time.
void pump_main_loop(std::chrono::milliseconds duration);

}  // namespace zek::testing

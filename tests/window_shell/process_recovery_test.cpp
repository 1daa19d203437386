// A web view whose web process ends, in the real engine: the web process is killed for real, and
// ended through the engine, while a loopback server counts the page's loads.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/http_server.hpp"
#include "tests/window_shell/shell_test_support.hpp"

namespace zek::testing {
namespace {

// The engine's web processes among this process's descendants.
std::vector<int> web_processes() {
  std::vector<int> tree{getpid()}, found;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      auto open = line.find('('), close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) continue;
      if (std::stoi(line.substr(close + 4)) != tree[i]) continue;
      tree.push_back(std::stoi(name));
      if (line.substr(open + 1, close - open - 1).starts_with("WebKitWebProces")) found.push_back(tree.back());
    }
  }
  return found;
}

class ProcessRecoveryTest : public ShellTest {};

TEST_F(ProcessRecoveryTest, AnEndedWebProcessReloadsThePageOnceThenTheErrorPageStays) {
  // Not stored, so every load of the page reaches the server.
  LoopbackHttpServer server([](const HttpRequest&) {
    auto page = HttpResponse::html("<!doctype html><p>the page");
    page.headers.emplace_back("Cache-Control", "no-store");
    return page;
  });
  build();
  auto webview = main_webview(open_window("main", external(server.base_url() + "/page")));
  ASSERT_TRUE(wait_for_page(webview, server.base_url() + "/page"));
  ASSERT_EQ(server.requests_for("/page").size(), 1u);

  // A crash: the web process is killed.
  auto processes = web_processes();
  ASSERT_FALSE(processes.empty());
  for (int pid : processes) kill(pid, SIGKILL);
  ASSERT_TRUE(spin_until([&] { return server.requests_for("/page").size() == 2; }, 30s));
  ASSERT_TRUE(wait_for_page(webview, server.base_url() + "/page"));
  EXPECT_EQ(run_in(webview, "return document.body.textContent;"), nlohmann::json("the page"));

  // It ends again at once: the engine's error page, and no further load.
  webkit_web_view_terminate_web_process(native_view(webview));
  auto shown = [&] {
    auto text = run_in(webview, "return document.body.textContent;", 2s);
    return text && text->is_string() && text->get<std::string>().find("web process ended") != std::string::npos;
  };
  EXPECT_TRUE(spin_until(shown, 30s));
  EXPECT_EQ(server.requests_for("/page").size(), 2u);
  EXPECT_EQ(webkit_web_view_get_uri(native_view(webview)), server.base_url() + "/page");
}

}  // namespace
}  // namespace zek::testing

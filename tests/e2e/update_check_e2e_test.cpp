// The silent check of the built program at start: one request to the built-in endpoint
// (127.100.100.1, port 80) right after the window exists, and one line with its outcome after
// the size line, in both modes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/e2e/desktop_session.hpp"
#include "tests/support/files.hpp"
#include "tests/support/http_server.hpp"

namespace zek::e2e {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::LoopbackHttpServer;

constexpr const char* kEndpointHost = "127.100.100.1";
constexpr const char* kEndpointPath = "/releases/latest.json";

// The ctest lock keeps this checkout's tests apart; another checkout on the same machine may
// still hold the endpoint's port for a while, so taking it waits.
template <class Take>
auto take_endpoint_port(Take take) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  for (;;) {
    try {
      return take();
    } catch (const std::runtime_error&) {
      if (std::chrono::steady_clock::now() >= deadline) throw;
      std::this_thread::sleep_for(200ms);
    }
  }
}

// The endpoint's port bound and not listening: connections are refused. SO_REUSEADDR lets the bind
// succeed while the previous test's connections are still in TIME_WAIT; the tests that use the
// endpoint hold one resource lock, so no other server takes the port meanwhile.
class RefusingPort {
 public:
  RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int yes = 1;
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    inet_pton(AF_INET, kEndpointHost, &address.sin_addr);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      ::close(socket_);
      throw std::runtime_error(std::string("cannot bind the update endpoint: ") + std::strerror(error));
    }
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  ~RefusingPort() { ::close(socket_); }

 private:
  int socket_;
};

// The mode file of the run: none (the default server mode on the built-in address) or local.
class StartUpCheck : public ::testing::TestWithParam<std::optional<std::string>> {
 protected:
  SessionOptions options() const { return {.screen_width = 1920, .screen_height = 1080, .mode_file = GetParam()}; }

  // Closes the window and gives everything the program wrote to standard output.
  static std::string output_after_closing(DesktopSession& session) {
    auto closed = session.on_display({CLOSE_WINDOW, std::to_string(session.client().pid())});
    EXPECT_EQ(closed.status.code, 0) << closed.err;
    auto status = session.client().wait(30s);
    EXPECT_TRUE(status && status->code == 0) << session.client().standard_error();
    return session.client().standard_output();
  }
};

TEST_P(StartUpCheck, FindsTheNewerReleaseOnTheBuiltInEndpointOnce) {
  auto server = take_endpoint_port([] {
    return std::make_unique<LoopbackHttpServer>(
        [](const HttpRequest& request) {
          if (request.target == kEndpointPath)
            return HttpResponse::json(
                R"({"version":"v0.3.0","notes":"修复了若干问题","url":"http://127.100.100.1/zek.deb","signature":"c2ln"})");
          return HttpResponse::html("<!doctype html><title>页面服务器</title><p>页面服务器");
        },
        kEndpointHost, 80);
  });
  DesktopSession session(options());
  ASSERT_TRUE(session.client().wait_for_output("[zek-desktop] 发现新版本 0.3.0\n", 60s))
      << session.client().standard_output() << session.client().standard_error();
  ASSERT_FALSE(session.window_id().empty());

  const auto lines = testing::whole_lines(output_after_closing(session));
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "[zek-desktop] 屏幕 1920x1080 → 窗口 1280x840");
  EXPECT_EQ(lines[1], "[zek-desktop] 发现新版本 0.3.0");

  const auto checks = server->requests_for(kEndpointPath);
  ASSERT_EQ(checks.size(), 1u) << "one check at start; the update thread's first comes four hours later";
  EXPECT_EQ(checks[0].headers.at("host"), kEndpointHost);
  EXPECT_EQ(checks[0].headers.at("accept"), "application/json");
  EXPECT_EQ(checks[0].headers.at("user-agent"), "zek-updater/0.2.0");
}

TEST_P(StartUpCheck, WithoutAServerWritesOneFailureLine) {
  auto no_server = take_endpoint_port([] { return std::make_unique<RefusingPort>(); });
  DesktopSession session(options());
  ASSERT_TRUE(session.client().wait_for_output("[zek-desktop] 检查更新失败: ", 60s))
      << session.client().standard_output() << session.client().standard_error();
  ASSERT_FALSE(session.window_id().empty());

  const auto lines = testing::whole_lines(output_after_closing(session));
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "[zek-desktop] 屏幕 1920x1080 → 窗口 1280x840");
  EXPECT_EQ(lines[1],
            "[zek-desktop] 检查更新失败: error sending request for url (http://127.100.100.1/releases/latest.json)");
}

INSTANTIATE_TEST_SUITE_P(Modes, StartUpCheck,
                         ::testing::Values(std::nullopt, std::optional<std::string>(R"({"mode":"local","serverUrl":""})")),
                         [](const auto& info) { return info.param ? std::string("LocalMode") : std::string("ServerMode"); });

}  // namespace
}  // namespace zek::e2e

// The test support itself, in the real engine: a page gets its user scripts, answers script, and
// reaches a loopback server.
#include <gtest/gtest.h>

#include "tests/support/http_server.hpp"
#include "tests/support/process.hpp"
#include "tests/support/web_page.hpp"

namespace zek::testing {
namespace {

// The served page copies window.early into window.seen while it parses, so reading "yes" back
// proves the user script ran at document start, before the page's own script; the paragraph echoes
// the request target.
TEST(WebPageHarness, RunsUserScriptsBeforeThePageAndAwaitsPromises) {
  LoopbackHttpServer server([](const HttpRequest& request) {
    return HttpResponse::html("<p id=p>" + request.target + "</p><script>window.seen = window.early;</script>");
  });
  WebPage page({.scripts = {{"window.early = 'yes';"}}});
  ASSERT_TRUE(page.load_uri(server.base_url() + "/hello"));
  EXPECT_EQ(page.run("return window.seen;"), nlohmann::json("yes"));
  EXPECT_EQ(page.run("return document.getElementById('p').textContent;"), nlohmann::json("/hello"));
  // The awaited timer shows the body runs as an async function whose promise is awaited; the
  // thrown error comes back as the unexpected branch rather than a value.
  EXPECT_EQ(page.run("return await new Promise(r => setTimeout(() => r(42), 10));"), nlohmann::json(42));
  EXPECT_FALSE(page.run("throw new Error('boom');").has_value());
  EXPECT_TRUE(server.wait_for_request("/hello", std::chrono::seconds(1)));
}

TEST(ChildProcessSupport, CollectsOutputAndExitCode) {
  auto done = run({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, {}, std::chrono::seconds(5));
  EXPECT_EQ(done.status.code, 3);
  EXPECT_EQ(done.out, "out\n");
  EXPECT_EQ(done.err, "err\n");
}

}  // namespace
}  // namespace zek::testing

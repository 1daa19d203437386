// open_external from a local page, with a default handler of the test's own for http and https
// that records the address it is given.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/shell/command_page.hpp"
#include "tests/window_shell/test_desktop.hpp"

namespace zek::shell::testing {
namespace {

using zek::testing::TestDesktop;
using zek::testing::WithTestDesktop;
using namespace std::chrono_literals;

using OpenExternalTest = WithTestDesktop<CommandPageTest, TestDesktop::Handler::Recording>;

TEST_F(OpenExternalTest, HandsHttpAddressesOnUnchangedAndRefusesEveryOtherBeforeTheDesktopSeesIt) {
  auto page = open_local_page();
  for (const char* refused : {"HTTPS://127.0.0.1:9/", " https://127.0.0.1:9/", "mailto:x@y", "file:///etc/hosts",
                              "127.0.0.1:9/page", ""})
    EXPECT_EQ(call(page, "open_external", "{url: " + json(refused).dump() + "}"), error("仅支持 http(s) 链接"))
        << '"' << refused << '"';

  // Neither parsed nor normalised: the blank stays, and "http://" alone passes.
  std::vector<std::string> handed_on = {"https://127.0.0.1:9/a b", "http://"};
  for (const auto& address : handed_on)
    EXPECT_EQ(call(page, "open_external", "{url: " + json(address).dump() + ", other: 1}"), ok()) << address;
  ASSERT_TRUE(desktop().wait_for_opened(handed_on.size(), 10s));
  // Each address has a run of the handler of its own, so their lines may come in either order.
  auto opened = desktop().opened();
  std::sort(opened.begin(), opened.end());
  std::sort(handed_on.begin(), handed_on.end());
  EXPECT_EQ(opened, handed_on);
}

}  // namespace
}  // namespace zek::shell::testing

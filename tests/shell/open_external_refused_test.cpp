// open_external on a desktop that names no handler for http and https: the desktop's refusal is
// the answer.
#include <gtest/gtest.h>
#include <gio/gio.h>

#include "platform/link_opener/link_opener.hpp"
#include "tests/shell/command_page.hpp"
#include "tests/window_shell/test_desktop.hpp"

namespace zek::shell::testing {
namespace {

using zek::testing::TestDesktop;
using zek::testing::WithTestDesktop;

using OpenExternalRefusedTest = WithTestDesktop<CommandPageTest, TestDesktop::Handler::None>;

TEST_F(OpenExternalRefusedTest, TheDesktopsRefusalIsTheAnswer) {
  // A browser installed on the machine would take the address: that is no refusal to test.
  if (GAppInfo* system_browser = g_app_info_get_default_for_uri_scheme("https")) {
    g_object_unref(system_browser);
    GTEST_SKIP() << "this machine has a default handler for https";
  }
  const std::string address = "https://127.0.0.1:9/page";
  auto refusal = link_opener::open_url(address);
  ASSERT_FALSE(refusal);
  ASSERT_FALSE(refusal.error().empty());
  auto page = open_local_page();
  EXPECT_EQ(call(page, "open_external", "{url: " + json(address).dump() + "}"), error(refusal.error()));
  // GIO's texts carry no operating-system error code.
  EXPECT_EQ(refusal.error().find("(os error"), std::string::npos) << refusal.error();
}

}  // namespace
}  // namespace zek::shell::testing

// The start page rule: exactly "server" opens the configured address as the URL parser reads it.
#include <gtest/gtest.h>

#include "src/config/identity.hpp"
#include "src/shell/start_page.hpp"

namespace zek::shell {
namespace {

struct StartCase {
  const char* name;
  ModeConfig config;
  std::string expected;  // an href, or "app:" and the application path
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

std::string describe(const window_shell::StartPage& page) {
  if (const auto* app_path = std::get_if<window_shell::AppPath>(&page)) return "app:" + app_path->path;
  return std::get<url::Url>(page).href();
}

const std::string kDefault = std::string(config::DEFAULT_SERVER_URL) + "/";

const StartCase kStartCases[] = {
    {"server_address", {"server", "http://127.0.0.1:5230"}, "http://127.0.0.1:5230/"},
    {"normalised", {"server", "HTTPS://Example.COM:443/a/../b"}, "https://example.com/b"},
    {"spaces_around", {"server", "  http://127.0.0.1:5230/x  "}, "http://127.0.0.1:5230/x"},
    {"name_and_port_is_a_scheme", {"server", "localhost:5230"}, "localhost:5230"},
    {"empty_falls_back", {"server", ""}, kDefault},
    {"ipv4_and_port_falls_back", {"server", "127.0.0.1:5230"}, kDefault},
    {"bad_port_falls_back", {"server", "http://127.0.0.1:99999"}, kDefault},
    {"local", {"local", "http://127.0.0.1:5230"}, "app:index.html"},
    {"capitalised", {"Server", "http://127.0.0.1:5230"}, "app:index.html"},
    {"final_space", {"server ", "http://127.0.0.1:5230"}, "app:index.html"},
    {"empty_mode", {"", "http://127.0.0.1:5230"}, "app:index.html"},
};

class StartPage : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartPage, FollowsTheMode) { EXPECT_EQ(describe(choose_start_page(GetParam().config)), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Configs, StartPage, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartPage, TheDefaultConfigurationOpensTheBuiltInAddress) {
  EXPECT_EQ(describe(choose_start_page(default_mode_config())), kDefault);
}

}  // namespace
}  // namespace zek::shell

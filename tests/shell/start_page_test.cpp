// The start page rule: exactly "server" opens the configured address as the URL parser reads it.
#include <gtest/gtest.h>

#include "src/config/identity.hpp"
#include "src/shell/start_page.hpp"

namespace zek::shell {
namespace {

// One row: a mode configuration, given as {mode, address}, and what the start page must describe
// as, in describe()'s form.
struct StartCase {
  const char* name;
  ModeConfig config;
  std::string expected;  // an href, or "app:" and the application path
};

// gtest prints parameters through PrintTo; printing only the name keeps failure messages short.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

std::string describe(const window_shell::StartPage& page) {
  if (const auto* app_path = std::get_if<window_shell::AppPath>(&page)) return "app:" + app_path->path;
  return std::get<url::Url>(page).href();
}

// The test expects the built-in address's href to be the constant with "/" appended.
const std::string kDefault = std::string(config::DEFAULT_SERVER_URL) + "/";

const StartCase kStartCases[] = {
    {"server_address", {"server", "http://127.0.0.1:5230"}, "http://127.0.0.1:5230/"},
    {"normalised", {"server", "HTTPS://Example.COM:443/a/../b"}, "https://example.com/b"},
    {"spaces_around", {"server", "  http://127.0.0.1:5230/x  "}, "http://127.0.0.1:5230/x"},
    {"name_and_port_is_a_scheme", {"server", "localhost:5230"}, "localhost:5230"},
    {"empty_falls_back", {"server", ""}, kDefault},
    {"ipv4_and_port_falls_back", {"server", "127.0.0.1:5230"}, kDefault},
    {"bad_port_falls_back", {"server", "http://127.0.0.1:99999"}, kDefault},
    {"other_scheme_opens", {"server", "data:text/html,x"}, "data:text/html,x"},
    {"javascript_falls_back", {"server", "javascript:alert(1)"}, kDefault},
    {"javascript_in_any_case_and_spacing_falls_back", {"server", " \tJava\nScript:alert(1)"}, kDefault},
    {"javascript_with_authority_falls_back", {"server", "javascript://%0aalert(1)"}, kDefault},
    {"local", {"local", "http://127.0.0.1:5230"}, "app:index.html"},
    {"capitalised", {"Server", "http://127.0.0.1:5230"}, "app:index.html"},
    {"final_space", {"server ", "http://127.0.0.1:5230"}, "app:index.html"},
    {"empty_mode", {"", "http://127.0.0.1:5230"}, "app:index.html"},
};

class StartPage : public ::testing::TestWithParam<StartCase> {};

// The chosen page is reduced to a string, so a mismatch shows both forms.
TEST_P(StartPage, FollowsTheMode) { EXPECT_EQ(describe(choose_start_page(GetParam().config)), GetParam().expected); }

// Each instance is named after its row, so every name is letters and underscores as gtest
// requires.
INSTANTIATE_TEST_SUITE_P(Configs, StartPage, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartPage, TheDefaultConfigurationOpensTheBuiltInAddress) {
  EXPECT_EQ(describe(choose_start_page(default_mode_config())), kDefault);
}

struct AddressCase {
  const char* name;
  std::string address;
  bool runs_in_current_page;
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

// The scheme as the URL Standard reads it: C0 controls and spaces around the address are dropped,
// tabs and newlines anywhere are removed, and the scheme is compared in lower case.
const AddressCase kAddressCases[] = {
    {"javascript", "javascript:alert(1)", true},
    {"upper_case", "JAVASCRIPT:alert(1)", true},
    {"scheme_alone", "javascript:", true},
    {"controls_and_spaces_around", "  \x01javascript:x \x1f", true},
    {"tabs_and_newlines_inside", "java\tscr\nipt\r:x", true},
    {"with_authority", "javascript://%0aalert(1)", true},
    {"host_no_parser_takes", "javascript://[bad/", true},
    {"http", "http://127.0.0.1:5230", false},
    {"relative_path", "index.html", false},
    {"no_colon", "javascript", false},
    {"longer_scheme", "xjavascript:x", false},
    {"space_inside", "java script:x", false},
    {"no_break_space_before", "\xC2\xA0javascript:x", false},  // not trimmed: a relative reference
    {"path_first", "/javascript:x", false},
    {"data", "data:text/html,<script>x</script>", false},
    {"empty", "", false},
};

class AddressKind : public ::testing::TestWithParam<AddressCase> {};

// Each row's address goes straight to runs_in_current_page, with no configuration involved.
TEST_P(AddressKind, OnlyAJavascriptAddressRunsInTheCurrentPage) {
  EXPECT_EQ(runs_in_current_page(GetParam().address), GetParam().runs_in_current_page);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressKind, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zek::shell

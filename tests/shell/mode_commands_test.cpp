// The dispatcher's name matching and set_mode's argument checks, which come before anything is
// loaded or written. (The commands' full road, through the bridge, is in the end-to-end tests.)
#include <gtest/gtest.h>

#include <fstream>

#include "src/shell/dispatcher.hpp"
#include "src/shell/mode_commands.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch_folder.hpp"

namespace zek::shell {
namespace {

using zek::testing::ScopedEnv;
using zek::testing::ScratchFolder;
using window_shell::Bytes;
using window_shell::Call;

// A call without a page behind it: its answers go nowhere.
Call call(std::string command, std::variant<json::Value, Bytes> arguments = json::Value::object()) {
  // The arguments default to an empty JSON object, so call(name) alone carries no keys.
  return Call{std::move(command), std::move(arguments), window_shell::WebView(nullptr), window_shell::Responder(nullptr)};
}

// One rejected set_mode call: a name that labels the test, the arguments passed, and the exact
// error text expected.
struct ArgumentCase {
  const char* name;
  std::variant<json::Value, Bytes> arguments;
  std::string error;
};

// Lets gtest label a failing case by its name instead of printing the variant's raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

// Shared by two cases, because an array of arguments is reported the same way as an object that
// lacks mode.
const std::string kMissingMode = "invalid args `mode` for command `set_mode`: command set_mode missing required key mode";

// Together the cases show that mode is checked before serverUrl and that keys match
// case-sensitively. In key_case_matters, "Mode" and "serverurl" are ignored, and the boolean
// serverUrl is the one that fails.
const ArgumentCase kArgumentCases[] = {
    {"no_mode", json::Value{{"serverUrl", "http://a"}}, kMissingMode},
    {"arguments_not_an_object", json::Value::array({"local"}), kMissingMode},
    {"mode_null", json::Value{{"mode", nullptr}},
     "invalid args `mode` for command `set_mode`: invalid type: null, expected a string"},
    {"mode_a_number", json::Value{{"mode", 5}},
     "invalid args `mode` for command `set_mode`: invalid type: integer `5`, expected a string"},
    {"mode_checked_before_server_url", json::Value{{"mode", true}, {"serverUrl", 5}},
     "invalid args `mode` for command `set_mode`: invalid type: boolean `true`, expected a string"},
    {"server_url_a_number", json::Value{{"mode", "local"}, {"serverUrl", 5}},
     "invalid args `serverUrl` for command `set_mode`: invalid type: integer `5`, expected a string"},
    {"server_url_an_object", json::Value{{"mode", "local"}, {"serverUrl", json::Value::object()}},
     "invalid args `serverUrl` for command `set_mode`: invalid type: map, expected a string"},
    {"key_case_matters", json::Value{{"Mode", "local"}, {"mode", "local"}, {"serverurl", 1}, {"serverUrl", false}},
     "invalid args `serverUrl` for command `set_mode`: invalid type: boolean `false`, expected a string"},
    {"bytes_payload", Bytes{1, 2, 3},
     "invalid args `mode` for command `set_mode`: command set_mode expected a value for key mode but the IPC call "
     "used a bytes payload"},
};

class SetModeArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(SetModeArguments, FailBeforeAnythingIsLoadedOrWritten) {
  ScratchFolder scratch;
  // A damaged file that any load or store would be visible on (a store would replace it), in a
  // folder that does not exist yet for the second half.
  const auto file = scratch.path() / "desktop-mode.json";
  zek::testing::write_file_text(file, "damaged");
  {
    // This ScopedEnv ends before the second one starts, so each restores ZEK_HOME in turn.
    ScopedEnv home("ZEK_HOME", scratch.path().string());
    auto result = set_mode(call("set_mode", GetParam().arguments));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), GetParam().error);
  }
  EXPECT_EQ(zek::testing::file_text(file), "damaged");

  ScopedEnv missing("ZEK_HOME", (scratch.path() / "not-yet").string());
  EXPECT_FALSE(set_mode(call("set_mode", GetParam().arguments)));
  // A store would have to create this folder first, so its absence shows that no store step ran
  // for an invalid call.
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "not-yet"));
}

// The name generator makes each case's name the test's suffix, for example
// Calls/SetModeArguments.mode_null.
INSTANTIATE_TEST_SUITE_P(Calls, SetModeArguments, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SetMode, AFailedStoreIsAnsweredWithTheSystemsTextAndNothingElseHappens) {
  ScratchFolder scratch;
  std::ofstream(scratch.path() / "file") << "x";
  // ZEK_HOME runs through a regular file, so creating the home folder fails with ENOTDIR, and the
  // system's text for it comes back as the error.
  ScopedEnv home("ZEK_HOME", (scratch.path() / "file" / "home").string());
  auto result = set_mode(call("set_mode", json::Value{{"mode", "local"}}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Not a directory (os error 20)");
}

TEST(Dispatch, MatchesTheNamesExactly) {
  ScratchFolder scratch;
  ScopedEnv home("ZEK_HOME", scratch.path().string());
  // dispatch_page_command returns true for both names, and neither of these reads creates anything
  // in the scratch home.
  for (const char* known : {"get_mode", "get_zek_home"}) {
    auto c = call(known);
    EXPECT_TRUE(dispatch_page_command(c)) << known;
  }
  // Names that are not the program's, near ones of the asynchronous commands among them (the
  // asynchronous commands themselves run through the bridge in the window tests).
  for (const char* unknown : {"Get_Mode", "get_mode ", " get_mode", "GET_ZEK_HOME", "set_mode\n", "", "get",
                              "Open_External", "open_external ", "panel_webview", "panel_webview_open\n",
                              "PANEL_WEBVIEW_CLOSE", "panel-webview-bounds"}) {
    // Each unknown name carries valid set_mode arguments, so a loose match on set_mode would write
    // desktop-mode.json and fail the emptiness check below.
    auto c = call(unknown, json::Value{{"mode", "local"}});
    EXPECT_FALSE(dispatch_page_command(c)) << '"' << unknown << '"';
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << "no command ran";
}

TEST(GetZekHome, GivesTheFolderAsTextWithIllFormedBytesReplaced) {
  {
    // An empty ZEK_HOME counts as set, not as absent, so the result is empty rather than the HOME
    // fallback.
    ScopedEnv home("ZEK_HOME", "");
    EXPECT_EQ(get_zek_home(), "");
  }
  ScopedEnv unset("ZEK_HOME", std::nullopt);
  // HOME holds one well-formed three-byte character, then two bytes that start no complete
  // sequence. Each of those two becomes U+FFFD, which is encoded as EF BF BD, in the expected
  // text.
  ScopedEnv user_home("HOME", "/home/\xE6\x99\xB4\xFF\xE5");
  EXPECT_EQ(get_zek_home(), "/home/\xE6\x99\xB4\xEF\xBF\xBD\xEF\xBF\xBD/.zek");
}

TEST(GetMode, GivesTheDefaultForADamagedFile) {
  ScratchFolder scratch;
  ScopedEnv home("ZEK_HOME", scratch.path().string());
  // The values agree, but mode appears twice, and the strict loader rejects duplicate keys, so
  // get_mode falls back to the default.
  std::ofstream(scratch.path() / "desktop-mode.json") << R"({"mode":"local","mode":"local","serverUrl":""})";
  EXPECT_EQ(get_mode(), default_mode_config());
}

}  // namespace
}  // namespace zek::shell

/*
 * Checks that read_settings turns a parsed JSON entry into UpdaterSettings, or into the reader's
 * exact error text, and that the component from make_component keeps that result. Every text case
 * goes through read, which parses the text and passes the parsed value's address. The null-entry
 * case calls read_settings directly. The cases cover the defaults, the hyphenated aliases, the
 * Windows section in object or list form, one message per failing shape, and the check that
 * refuses insecure endpoint protocols.
 */
#include "platform/update_component/settings.hpp"

#include <any>
#include <memory>

#include <gtest/gtest.h>

#include "platform/update_component/component.hpp"

namespace zek::update_component {
namespace {

json::Value json_of(std::string_view text) { return json::Value::parse(text); }

// The parsed entry lives only for this call. The error side holds the reader's message, which the
// refusal cases compare character for character.
std::expected<UpdaterSettings, std::string> read(std::string_view text) {
  auto entry = json_of(text);
  return read_settings(&entry);
}

// The http endpoint passes only because the insecure-transport switch is true. With no windows
// key, the section stays absent and install_mode() falls back to Passive.
TEST(UpdateSettingsReader, ReadsTheBuiltInFormWithItsDefaults) {
  auto settings = read(R"({"dangerousInsecureTransportProtocol": true,
                           "endpoints": ["http://127.100.100.1/releases/latest.json"],
                           "pubkey": "a2V5"})");
  ASSERT_TRUE(settings) << settings.error();
  ASSERT_EQ(settings->endpoints.size(), 1u);
  EXPECT_EQ(settings->endpoints[0].href(), "http://127.100.100.1/releases/latest.json");
  EXPECT_EQ(settings->pubkey, "a2V5");
  EXPECT_TRUE(settings->dangerous_insecure_transport_protocol);
  EXPECT_FALSE(settings->dangerous_accept_invalid_certs);
  EXPECT_FALSE(settings->dangerous_accept_invalid_hostnames);
  EXPECT_FALSE(settings->windows.has_value());
  EXPECT_EQ(settings->install_mode(), UpdateInstallMode::Passive);
}

// The hyphenated spellings set the same fields as the camel-case ones. Unknown keys are skipped
// without any type check: "Pubkey": 5 differs in case from "pubkey", so its number is never read
// as the key. With no endpoints key, the list stays empty.
TEST(UpdateSettingsReader, TakesAliasesSkipsUnknownKeysAndAllowsNoEndpoints) {
  auto settings = read(R"({"pubkey": "k", "dangerous-insecure-transport-protocol": true,
                           "dangerous-accept-invalid-certs": true, "dangerous-accept-invalid-hostnames": true,
                           "somethingElse": [1, 2], "Pubkey": 5})");
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_TRUE(settings->endpoints.empty());
  EXPECT_TRUE(settings->dangerous_insecure_transport_protocol);
  EXPECT_TRUE(settings->dangerous_accept_invalid_certs);
  EXPECT_TRUE(settings->dangerous_accept_invalid_hostnames);
}

TEST(UpdateSettingsReader, ReadsTheWindowsSectionFromAnObjectOrAList) {
  struct Case {
    std::string_view windows;
    bool present;
    std::vector<std::string> installer_args;
    UpdateInstallMode mode;
  };
  // "null" counts as no section at all. An empty object or an empty list gives a present section
  // with no arguments and Passive mode. The list form is positional, [args, mode], and its mode
  // may be left out.
  const Case cases[] = {
      {"null", false, {}, UpdateInstallMode::Passive},
      {"{}", true, {}, UpdateInstallMode::Passive},
      {R"({"installMode": "quiet", "installerArgs": ["/D=x"], "other": 1})", true, {"/D=x"}, UpdateInstallMode::Quiet},
      {R"({"install-mode": "basicUi", "installer-args": []})", true, {}, UpdateInstallMode::BasicUi},
      {R"([["/a", "/b"], "basicUi"])", true, {"/a", "/b"}, UpdateInstallMode::BasicUi},
      {R"([["/a"]])", true, {"/a"}, UpdateInstallMode::Passive},
      {"[]", true, {}, UpdateInstallMode::Passive},
  };
  for (const auto& c : cases) {
    // Splices the case's text in as the value of "windows". For "[]" the entry becomes {"pubkey":
    // "k", "windows": []}.
    auto settings = read(R"({"pubkey": "k", "windows": )" + std::string(c.windows) + "}");
    ASSERT_TRUE(settings) << c.windows << ": " << settings.error();
    EXPECT_EQ(settings->windows.has_value(), c.present) << c.windows;
    if (settings->windows) {
      EXPECT_EQ(settings->windows->installer_args, c.installer_args) << c.windows;
    }
    EXPECT_EQ(settings->install_mode(), c.mode) << c.windows;
  }
}

TEST(UpdateSettingsReader, RefusesWithTheReadersMessage) {
  const std::string secure = "The configured updater endpoint must use a secure protocol like `https`.";
  struct Case {
    std::string_view entry;
    std::string message;
  };
  // null and {} fail like an object without pubkey. The secure-protocol message covers http with
  // the switch off or set to false, an ftp endpoint after a valid https one, and wss.
  const Case cases[] = {
      {"{}", "missing field `pubkey`"},
      {"null", "missing field `pubkey`"},
      {R"({"endpoints": ["https://x.test/"]})", "missing field `pubkey`"},
      {"[]", "invalid type: sequence, expected struct UpdaterSettings"},
      {R"("text")", "invalid type: string \"text\", expected struct UpdaterSettings"},
      // A key and its alias are the same key given twice.
      {R"({"pubkey": "k", "dangerousInsecureTransportProtocol": true, "dangerous-insecure-transport-protocol": true})",
       "duplicate field `dangerousInsecureTransportProtocol`"},
      {R"({"pubkey": "k", "windows": {"installMode": "quiet", "install-mode": "quiet"}})", "duplicate field `installMode`"},
      // The first member in key order that fails decides the message.
      {R"({"pubkey": 5, "dangerousInsecureTransportProtocol": "yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"pubkey": "k", "dangerousAcceptInvalidCerts": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"pubkey": "k", "dangerous-accept-invalid-hostnames": null})", "invalid type: null, expected a boolean"},
      {R"({"pubkey": ["k"]})", "invalid type: sequence, expected a string"},
      {R"({"pubkey": null})", "invalid type: null, expected a string"},
      {R"({"pubkey": "k", "endpoints": "https://x.test/"})", "invalid type: string \"https://x.test/\", expected a sequence"},
      {R"({"pubkey": "k", "endpoints": [1.5]})", "invalid type: floating point `1.5`, expected a string representing an URL"},
      {R"({"pubkey": "k", "endpoints": ["releases/latest.json"]})",
       "invalid value: string \"releases/latest.json\", expected relative URL without a base"},
      {R"({"pubkey": "k", "windows": true})", "invalid type: boolean `true`, expected struct WindowsConfig"},
      {R"({"pubkey": "k", "windows": {"installMode": "silent"}})",
       "unknown variant `silent`, expected one of `basicUi`, `quiet`, `passive`"},
      {R"({"pubkey": "k", "windows": {"installMode": "Quiet"}})",
       "unknown variant `Quiet`, expected one of `basicUi`, `quiet`, `passive`"},
      {R"({"pubkey": "k", "windows": {"installMode": 2}})", "invalid type: integer `2`, expected a string"},
      {R"({"pubkey": "k", "windows": {"installerArgs": "/S"}})", "invalid type: string \"/S\", expected a sequence"},
      {R"({"pubkey": "k", "windows": {"installerArgs": [true]}})", "invalid type: boolean `true`, expected a string"},
      {R"({"pubkey": "k", "windows": [[], "quiet", 3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"pubkey": "k", "windows": ["quiet"]})", "invalid type: string \"quiet\", expected a sequence"},
      // Plain http is refused unless the switch is true.
      {R"({"pubkey": "k", "endpoints": ["http://127.100.100.1/releases/latest.json"]})", secure},
      {R"({"pubkey": "k", "dangerousInsecureTransportProtocol": false, "endpoints": ["http://h.test/"]})", secure},
      {R"({"pubkey": "k", "endpoints": ["https://h.test/", "ftp://h.test/"]})", secure},
      {R"({"pubkey": "k", "endpoints": ["wss://h.test/"]})", secure},
  };
  for (const auto& c : cases) {
    auto settings = read(c.entry);
    // ASSERT_FALSE ends the test at the first case that reads successfully, before error() is
    // called on a value that holds settings.
    ASSERT_FALSE(settings.has_value()) << c.entry;
    EXPECT_EQ(settings.error(), c.message) << c.entry;
  }
}

// A null entry pointer gives the same message as an entry without pubkey.
TEST(UpdateSettingsReader, AMissingEntryFailsLikeAMissingKey) {
  auto settings = read_settings(nullptr);
  ASSERT_FALSE(settings.has_value());
  EXPECT_EQ(settings.error(), "missing field `pubkey`");
}

TEST(UpdateSettingsReader, AcceptsHttpsEndpointsWithoutTheSwitch) {
  auto settings = read(R"({"pubkey": "k", "endpoints": ["https://h.test/a", "HTTPS://H.test/b"]})");
  ASSERT_TRUE(settings) << settings.error();
  ASSERT_EQ(settings->endpoints.size(), 2u);
  EXPECT_EQ(settings->endpoints[1].href(), "https://h.test/b");
}

// initialize wraps the reader: on success it stores the settings in a std::any, and on failure it
// passes the reader's message through unchanged.
TEST(UpdateComponent, KeepsWhatItReadOrGivesTheReadersError) {
  auto component = make_component();
  EXPECT_EQ(component.name, "updater");
  EXPECT_TRUE(component.page_scripts.empty());

  auto entry = json_of(R"({"pubkey": "k", "dangerousInsecureTransportProtocol": true, "endpoints": ["http://h.test/"]})");
  auto state = component.initialize(&entry);
  ASSERT_TRUE(state) << state.error();
  // any_cast on a pointer gives nullptr when the stored type differs, so the first ASSERT_NE
  // checks the stored type and the second checks that the shared_ptr is set.
  auto* settings = std::any_cast<std::shared_ptr<const UpdaterSettings>>(&*state);
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(*settings, nullptr);
  EXPECT_EQ((*settings)->pubkey, "k");

  auto failed = component.initialize(nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "missing field `pubkey`");
}

}  // namespace
}  // namespace zek::update_component

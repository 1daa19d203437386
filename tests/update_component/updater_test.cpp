// The rules of one check without a server: building the component, the endpoint's placeholders,
// the platform keys and what a read manifest means for the running version.
#include <gtest/gtest.h>

#include "platform/update_component/check.hpp"

namespace zek::update_component {
namespace {

// Only for texts known to parse, since the result is dereferenced unchecked.
semver::Version version(std::string_view text) { return *semver::parse(text); }

// A Linux x86_64 program with an unknown bundle type, running 0.2.0 unless another version is
// given.
ProgramFacts linux_program(std::string_view running = "0.2.0") {
  return {version(running), "Marlowbay 晴川", "linux", "x86_64", BundleType::Unknown};
}

// Every endpoint must parse, as each is dereferenced; the pubkey is a fixed test value.
UpdaterSettings settings_with(std::vector<std::string> endpoints) {
  UpdaterSettings settings;
  for (const auto& endpoint : endpoints) settings.endpoints.push_back(*url::parse(endpoint));
  settings.pubkey = "a2V5";
  return settings;
}

TEST(BuildUpdateComponent, TakesTheSettingsAndTheRunningProgram) {
  auto updater = build_update_component(settings_with({"http://127.0.0.1/releases/latest.json"}), linux_program());
  ASSERT_TRUE(updater) << updater.error();
  EXPECT_EQ(updater->endpoints.at(0).href(), "http://127.0.0.1/releases/latest.json");
  EXPECT_EQ(updater->program.product_name, "Marlowbay 晴川");
  EXPECT_EQ(updater->pubkey, "a2V5");
  EXPECT_TRUE(updater->headers.empty());
  // The program file is the canonical path of the running test binary, and updates are extracted
  // into that binary's folder.
  EXPECT_EQ(updater->program_file, std::filesystem::canonical("/proc/self/exe"));
  EXPECT_EQ(updater->extract_path, updater->program_file.parent_path());
  // Both the stall bound and the minimum-rate window default to 120 seconds.
  EXPECT_EQ(updater->stall_limit, std::chrono::seconds(120));
  EXPECT_EQ(updater->minimum_rate_window, std::chrono::seconds(120));

  // An empty endpoint list is refused when the component is built.
  EXPECT_EQ(build_update_component(settings_with({}), linux_program()).error(),
            "Updater does not have any endpoints set.");
}

TEST(BundleTypes, HaveTheirNamesAndUnknownForAnythingElse) {
  for (std::string_view name : {"deb", "rpm", "appimage", "msi", "nsis"})
    EXPECT_EQ(bundle_type_name(bundle_type_named(name)), name);
  // Lookup is exact and case-sensitive, so DEB and dmg give Unknown, as does the text unknown
  // itself.
  for (std::string_view name : {"unknown", "", "DEB", "dmg"})
    EXPECT_EQ(bundle_type_named(name), BundleType::Unknown) << name;
  EXPECT_EQ(bundle_type_name(BundleType::Unknown), "unknown");
}

// Each occurrence is replaced, and the same names are also found in their percent-encoded form,
// %7B%7B…%7D%7D. The version goes in percent-encoded, so 0.2.0+build.1 appears as 0.2.0%2Bbuild.1.
// Uppercase names and single braces are not placeholders and stay as the URL parser encoded them.
TEST(ReleaseUrl, ReplacesBothFormsOfEachPlaceholderInOrder) {
  ProgramFacts windows{version("0.2.0+build.1"), "Marlowbay 晴川", "windows", "x86_64", BundleType::Nsis};
  struct Case {
    const char* endpoint;
    ProgramFacts program;
    const char* asked;
  } cases[] = {
      {"http://127.100.100.1/releases/latest.json", linux_program(), "http://127.100.100.1/releases/latest.json"},
      {"http://127.0.0.1/{{target}}/{{arch}}/{{current_version}}?bundle={{bundle_type}}", linux_program(),
       "http://127.0.0.1/linux/x86_64/0.2.0?bundle=unknown"},
      {"http://127.0.0.1/{{target}}-{{arch}}/{{bundle_type}}?v={{current_version}}&t={{target}}", windows,
       "http://127.0.0.1/windows-x86_64/nsis?v=0.2.0%2Bbuild.1&t=windows"},
      {"http://127.0.0.1/%7B%7Bcurrent_version%7D%7D/x?{{current_version}}", windows,
       "http://127.0.0.1/0.2.0%2Bbuild.1/x?0.2.0%2Bbuild.1"},
      {"http://127.0.0.1/{{TARGET}}/{target}", linux_program(), "http://127.0.0.1/%7B%7BTARGET%7D%7D/%7Btarget%7D"},
  };
  for (const auto& c : cases) {
    auto asked = release_url(*url::parse(c.endpoint), c.program);
    ASSERT_TRUE(asked) << c.endpoint << ": " << asked.error();
    EXPECT_EQ(asked->href(), c.asked) << c.endpoint;
  }
  // An address that parses only while it holds its placeholders.
  auto refused = release_url(*url::parse("http://{{current_version}}.{{current_version}}/"), linux_program());
  // Substituted, the host becomes 0.2.0.0.2.0, which reads as a dotted number and is refused, so
  // the error comes from parsing the finished address again.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "invalid IPv4 address");
}

TEST(PlatformKeys, TryTheBundleTypeFirstAndNameTheKeysWhenNoneIsFound) {
  ProgramFacts windows{version("0.2.0"), "Marlowbay 晴川", "windows", "x86_64", BundleType::Nsis};
  // With an unknown bundle type only target-arch is tried; with nsis the target-arch-nsis key
  // comes first and target-arch follows.
  EXPECT_EQ(platform_keys(linux_program()), (std::vector<std::string>{"linux-x86_64"}));
  EXPECT_EQ(platform_keys(windows), (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  // The keys are listed JSON-quoted, in the order they are tried.
  EXPECT_EQ(fallback_platforms_text(platform_keys(linux_program())),
            "None of the fallback platforms `[\"linux-x86_64\"]` were found in the response `platforms` object");
  EXPECT_EQ(fallback_platforms_text(platform_keys(windows)),
            "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found in the "
            "response `platforms` object");
}

// Reads the manifest, then decides against an updater holding only the program and the pubkey. The
// raw JSON is passed on so the update can carry it, and reader failures get a manifest: prefix to
// keep them apart from decide_release's.
CheckOutcome decide(const ProgramFacts& program, std::string_view manifest_json) {
  Updater updater{.program = program, .pubkey = "a2V5"};
  auto raw = json::Value::parse(manifest_json);
  auto manifest = read_release_manifest(raw);
  if (!manifest) return std::unexpected("manifest: " + manifest.error());
  return decide_release(updater, std::move(*manifest), std::move(raw));
}

// Against 0.2.0, build metadata alone makes 0.2.0+1 newer, a pre-release of 0.2.0 is older,
// 1.0.0-alpha is newer, and an equal version is not newer; a leading v is accepted.
TEST(DecideRelease, OnlyAStrictlyGreaterVersionIsNewer) {
  struct Case {
    const char* manifest_version;
    bool newer;
  } cases[] = {
      {"0.2.0+1", true}, {"0.3.0", true},        {"v0.2.1", true},  {"1.0.0-alpha", true},
      {"0.2.0", false},  {"0.2.0-beta", false},  {"0.1.9", false},  {"v0.0.1", false},
  };
  for (const auto& c : cases) {
    auto outcome = decide(linux_program(), std::string(R"({"url": "http://127.0.0.1/p", "signature": "s", "version": ")") +
                                               c.manifest_version + "\"}");
    ASSERT_TRUE(outcome) << c.manifest_version << ": " << outcome.error();
    // The outcome holds an optional update, and an empty one means no newer release.
    EXPECT_EQ(outcome->has_value(), c.newer) << c.manifest_version;
  }
}

TEST(DecideRelease, GivesTheChosenEntryOfANewerRelease) {
  ProgramFacts windows{version("0.2.0"), "Marlowbay 晴川", "windows", "x86_64", BundleType::Nsis};
  const char* both = R"({"version": "v0.3.0", "notes": "n", "pub_date": "2025-05-01T00:00:00Z",
    "url": "http://127.0.0.1/top", "signature": "top",
    "platforms": {"windows-x86_64": {"url": "http://127.0.0.1/plain", "signature": "plain"},
                  "windows-x86_64-nsis": {"url": "http://127.0.0.1/nsis", "signature": "nsis"}}})";
  // With both forms present, the windows-x86_64-nsis entry wins over the plain entry and over the
  // top-level url and signature.
  auto found = decide(windows, both);
  ASSERT_TRUE(found && *found) << (found ? "no update" : found.error());
  const AvailableUpdate& update = **found;
  // The version is given without its leading v.
  EXPECT_EQ(update.version, "0.3.0");
  EXPECT_EQ(update.current_version, "0.2.0");
  EXPECT_EQ(update.notes, "n");
  ASSERT_TRUE(update.pub_date);
  EXPECT_EQ(update.pub_date->year, 2025);
  EXPECT_EQ(update.download_url.href(), "http://127.0.0.1/nsis");
  EXPECT_EQ(update.signature, "nsis");
  EXPECT_EQ(update.manifest, json::Value::parse(both));
  EXPECT_EQ(update.product_name, "Marlowbay 晴川");
  EXPECT_EQ(update.pubkey, "a2V5");

  // When platforms is present but has no key for this program, the top-level url is not used in
  // its place and the check fails with the key list.
  auto for_linux = decide(linux_program(), both);
  ASSERT_FALSE(for_linux);
  EXPECT_EQ(for_linux.error(), fallback_platforms_text({"linux-x86_64"}));

  // Without platforms the top-level url and signature are used, and absent notes stay empty.
  auto top_level = decide(windows, R"({"version": "0.3.0", "url": "http://127.0.0.1/top", "signature": "top"})");
  ASSERT_TRUE(top_level && *top_level);
  EXPECT_EQ((*top_level)->download_url.href(), "http://127.0.0.1/top");
  EXPECT_FALSE((*top_level)->notes);

  // The entry is looked up although nothing is due.
  auto not_due = decide(linux_program(), R"({"version": "0.2.0", "platforms": {}})");
  // An equal version therefore still fails when no platform key matches, rather than reporting
  // that no update is due.
  ASSERT_FALSE(not_due);
  EXPECT_EQ(not_due.error(), fallback_platforms_text({"linux-x86_64"}));
}

}  // namespace
}  // namespace zek::update_component

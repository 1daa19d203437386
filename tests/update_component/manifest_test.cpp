// The release manifest reader: both forms, the version's leading "v" and its alias, and each
// failure text in the order the reader meets them.
#include <gtest/gtest.h>

#include "platform/update_component/manifest.hpp"

namespace zek::update_component {
namespace {

// Parses the text as JSON and passes the value straight to the reader, so the texts below are the
// reader's own.
std::expected<ReleaseManifest, std::string> read(std::string_view text) {
  return read_release_manifest(json::Value::parse(text));
}

TEST(ReleaseManifestReader, ReadsTheObjectWithEveryField) {
  auto manifest = read(R"({
    "version": "v0.3.0", "notes": "修复了若干问题", "pub_date": "2025-05-01T08:00:00+08:00",
    "platforms": {"linux-x86_64": {"url": "http://127.0.0.1/zek.deb", "signature": "c2ln", "size": 3}},
    "url": "not even a URL in use?", "signature": "ignored", "extra": [1]})");
  // Although platforms is present, the top-level url must still parse, and this one does not, so
  // the whole read fails.
  ASSERT_FALSE(manifest) << "the top-level url is still read as a URL";

  // Both leading lowercase v's are dropped, while the pre-release and build parts are kept as
  // written.
  manifest = read(R"({
    "version": "vv0.3.0-beta.1+7", "notes": "修复了若干问题", "pub_date": "2025-05-01T08:00:00+08:00",
    "platforms": {"linux-x86_64": {"url": "http://127.0.0.1/zek.deb", "signature": "c2ln", "size": 3}},
    "url": "http://127.0.0.1/ignored", "extra": [1]})");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version.to_string(), "0.3.0-beta.1+7");
  EXPECT_EQ(manifest->notes, "修复了若干问题");
  ASSERT_TRUE(manifest->pub_date);
  // +08:00 gives 8 × 60 = 480 minutes.
  EXPECT_EQ(manifest->pub_date->offset_minutes, 480);
  ASSERT_TRUE(manifest->platforms);
  EXPECT_EQ(manifest->platforms->at("linux-x86_64").url.href(), "http://127.0.0.1/zek.deb");
  EXPECT_EQ(manifest->platforms->at("linux-x86_64").signature, "c2ln");
  EXPECT_FALSE(manifest->url) << "with platforms the top-level fields are not used";
}

TEST(ReleaseManifestReader, ReadsTheSixValueListNameAndNulls) {
  // The list form is positional: version, notes, pub_date, platforms, url and signature, with null
  // for an absent optional field.
  auto list = read(R"(["0.3.0", null, null, null, "http://127.0.0.1/zek.tar.gz", "c2ln"])");
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(list->version.to_string(), "0.3.0");
  EXPECT_FALSE(list->notes);
  EXPECT_FALSE(list->pub_date);
  EXPECT_FALSE(list->platforms);
  EXPECT_EQ(list->url->href(), "http://127.0.0.1/zek.tar.gz");
  EXPECT_EQ(list->signature, "c2ln");

  // name takes the place of version, the null fields read as absent, and an empty signature is
  // kept as a value.
  auto named = read(R"({"name": "v0.3.0", "notes": null, "pub_date": null, "platforms": null,
                        "url": "http://127.0.0.1/zek.tar.gz", "signature": ""})");
  ASSERT_TRUE(named) << named.error();
  EXPECT_EQ(named->version.to_string(), "0.3.0");
  EXPECT_FALSE(named->notes);
  EXPECT_EQ(named->signature, "");

  // The same key twice is not refused, unlike name together with version in the next test.
  auto written_twice = read(R"({"version": "0.1.0", "version": "0.4.0", "url": "http://h/", "signature": "s"})");
  ASSERT_TRUE(written_twice) << written_twice.error();
  EXPECT_EQ(written_twice->version.to_string(), "0.4.0") << "the later value counts";
}

// The cases show the order of checks: version must be present and valid first, then each present
// field's type and value, notes, pub_date, url and the platforms entries, and only then whether
// url and signature are set, with url's absence reported before signature's. With platforms
// present the top-level url and signature are not required, but every entry needs both. An
// uppercase V is not dropped, a two-part version is refused, and a list must hold exactly six
// values.
TEST(ReleaseManifestReader, RefusesWithTheReadersText) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {"{}", "missing field `version`"},
      {R"({"notes": "n", "url": "http://h/", "signature": "s"})", "missing field `version`"},
      {R"({"name": "0.3.0", "version": "0.3.0", "url": "http://h/", "signature": "s"})", "duplicate field `version`"},
      {R"({"version": "0.2", "url": "http://h/", "signature": "s"})",
       "unexpected end of input while parsing minor version number"},
      {R"({"version": "V0.3.0", "url": "http://h/", "signature": "s"})",
       "unexpected character 'V' while parsing major version number"},
      {R"({"version": 3})", "invalid type: integer `3`, expected a string"},
      {R"({"version": "0.3.0", "notes": ["a"]})", "invalid type: sequence, expected a string"},
      {R"({"version": "0.3.0", "pub_date": 20250501})", "invalid type: integer `20250501`, expected a string"},
      {R"({"version": "0.3.0", "pub_date": "yesterday", "url": "http://h/", "signature": "s"})",
       "invalid value for `pub_date`: the 'year' component could not be parsed"},
      {R"({"version": "0.3.0", "pub_date": "2025-02-30T00:00:00Z"})",
       "invalid value for `pub_date`: the 'day' component is out of range"},
      {R"({"version": "0.3.0"})", "the `url` field was not set on the updater response"},
      {R"({"version": "0.3.0", "url": "http://h/"})", "the `signature` field was not set on the updater response"},
      {R"({"version": "0.3.0", "signature": "s"})", "the `url` field was not set on the updater response"},
      {R"({"version": "0.3.0", "url": "/relative", "signature": "s"})",
       "invalid value: string \"/relative\", expected relative URL without a base"},
      {R"({"version": "0.3.0", "url": 7, "signature": "s"})",
       "invalid type: integer `7`, expected a string representing an URL"},
      {R"({"version": "0.3.0", "platforms": []})", "invalid type: sequence, expected a map"},
      {R"({"version": "0.3.0", "platforms": {"linux-x86_64": {"url": "http://h/", "signature": "s"},
                                              "windows-x86_64": {"url": "http://h/"}}})",
       "missing field `signature`"},
      {R"({"version": "0.3.0", "platforms": {"darwin-aarch64": {"signature": "s"}}})", "missing field `url`"},
      {R"({"version": "0.3.0", "platforms": {"darwin-aarch64": "http://h/"}})",
       "invalid type: string \"http://h/\", expected struct PlatformEntry"},
      {R"({"version": "0.3.0", "platforms": {"a": {"url": null, "signature": "s"}}})",
       "invalid type: null, expected a string representing an URL"},
      {R"(["0.3.0", null, null, null, "http://h/"])", "invalid length 5, expected struct ReleaseManifest with 6 elements"},
      {R"(["0.3.0", null, null, null, "http://h/", "s", 7])",
       "invalid length 7, expected struct ReleaseManifest with 6 elements"},
      {R"("0.3.0")", "invalid type: string \"0.3.0\", expected struct ReleaseManifest"},
      {"null", "invalid type: null, expected struct ReleaseManifest"},
  };
  // ASSERT_FALSE stops the test before error() is asked of a manifest that was read.
  for (const auto& c : cases) {
    auto manifest = read(c.json);
    ASSERT_FALSE(manifest) << c.json;
    EXPECT_EQ(manifest.error(), c.error) << c.json;
  }
}

}  // namespace
}  // namespace zek::update_component

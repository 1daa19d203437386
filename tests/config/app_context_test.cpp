/*
 * Checks the application context generated from the build's configuration: identity and package
 * values, version, window icon, page scripts, embedded files, permissions, security, packaging and
 * updater settings. Two further tests check package_version's failure text and the bundle type.
 * The GeneratedAppContext fixture builds one context per suite in SetUpTestSuite and deletes it in
 * TearDownTestSuite. Every test reads that one shared instance, so a test that changed it would
 * affect the tests that run after it.
 */
#include "src/config/app_context.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/update_component/settings.hpp"
#include "src/config/identity.hpp"
#include "platform/window_shell/page_api/page_api.hpp"

namespace zek::config {
namespace {

class GeneratedAppContext : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { context_ = new AppContext(generated_app_context(builtin_embedded_files())); }
  static void TearDownTestSuite() { delete context_; }
  static AppContext* context_;
};
AppContext* GeneratedAppContext::context_ = nullptr;

TEST_F(GeneratedAppContext, CarriesTheIdentityValues) {
  const auto& config = context_->config;
  EXPECT_EQ(config.product_name, "Marlowbay 晴川");
  EXPECT_EQ(config.version, "0.2.0");
  EXPECT_EQ(config.identifier, "cn.dovrel.zek.desktop");
  EXPECT_FALSE(config.main_binary_name.has_value());
  EXPECT_FALSE(config.schema.has_value());
  const auto& package = context_->package_info;
  EXPECT_EQ(package.name, "Marlowbay 晴川");
  EXPECT_EQ(package.description, "Marlowbay 晴川桌面端");
  EXPECT_EQ(package.build_name, "zek-desktop");
  // authors is present but empty, not absent.
  EXPECT_EQ(package.authors, "");
}

TEST_F(GeneratedAppContext, KeepsTheProductNameTwiceInSeparateBuffers) {
  ASSERT_TRUE(context_->config.product_name.has_value());
  EXPECT_EQ(context_->package_info.name, *context_->config.product_name);
  // Different data pointers show that the two equal names live in separate strings rather than one
  // shared buffer.
  EXPECT_NE(context_->package_info.name.data(), context_->config.product_name->data());
}

TEST_F(GeneratedAppContext, HasEmptyAuthorsAndNoApplicationIcon) {
  EXPECT_TRUE(context_->package_info.authors.empty());
  // data() must not be null even though the text is empty.
  EXPECT_NE(context_->package_info.authors.data(), nullptr);
  EXPECT_FALSE(context_->app_icon.has_value());
}

TEST_F(GeneratedAppContext, CarriesVersionZeroTwoZeroAsASemanticVersion) {
  const auto& version = context_->package_info.version;
  // The braces give major, minor, patch, then empty pre-release and build metadata.
  EXPECT_EQ(version, (semver::Version{0, 2, 0, {}, {}}));
  EXPECT_TRUE(version.pre_release.empty());
  EXPECT_TRUE(version.build_metadata.empty());
  // to_string must give back the configured version text, so the two forms stay in step.
  EXPECT_EQ(version.to_string(), context_->config.version.value_or(""));
}

TEST_F(GeneratedAppContext, HasThe32PixelWindowIconWithTransparentCorners) {
  ASSERT_TRUE(context_->default_window_icon.has_value());
  const auto& icon = *context_->default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 x 32 pixels times 4 RGBA bytes gives 4096.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // The alpha byte of pixel (x, y), row by row with 4 bytes per pixel and alpha last; for example
  // (31, 31) is (31 * 32 + 31) * 4 + 3 = 4095, the last byte.
  auto alpha = [&](int x, int y) { return icon.rgba[(y * 32 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 0), 0);
  EXPECT_EQ(alpha(0, 31), 0);
  EXPECT_EQ(alpha(31, 31), 0);

  // The picture: blue, a white mark and an orange dot, among its opaque pixels.
  bool blue = false, white = false, orange = false;
  // Only fully opaque pixels count, and each colour needs just one pixel inside its band; blue,
  // for example, needs b above 180 and r below 100.
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    int r = icon.rgba[i], g = icon.rgba[i + 1], b = icon.rgba[i + 2], a = icon.rgba[i + 3];
    if (a != 255) continue;
    blue = blue || (b > 180 && r < 100);
    white = white || (r > 240 && g > 240 && b > 240);
    orange = orange || (r > 220 && g > 80 && g < 160 && b < 60);
  }
  EXPECT_TRUE(blue && white && orange);
}

TEST_F(GeneratedAppContext, CarriesTheThreePageScriptsInOrder) {
  ASSERT_TRUE(context_->page_api_scripts.has_value());
  namespace page_api = window_shell::page_api;
  // The core, opener and updater scripts, compared as views and in this order.
  const std::vector<std::string_view> expected{page_api::core_page_script(), page_api::opener_page_script(),
                                               page_api::updater_page_script()};
  EXPECT_EQ(*context_->page_api_scripts, expected);
  EXPECT_TRUE(context_->config.app.global_page_interface);
}

TEST_F(GeneratedAppContext, ServesTheSettingsPageFromItsOwnTable) {
  ASSERT_NE(context_->embedded_files, nullptr);
  EXPECT_TRUE(context_->embedded_files->get("/index.html").has_value());
  // index.html is the only embedded file, so enumerate gives a single entry.
  EXPECT_EQ(context_->embedded_files->enumerate().size(), 1u);
}

TEST_F(GeneratedAppContext, HasTwelveManifestsAndNoGrants) {
  // Twelve permission manifests are generated, yet no command is granted and no app manifest
  // exists.
  EXPECT_EQ(context_->permissions.manifests.size(), 12u);
  EXPECT_TRUE(context_->permissions.grants.allowed_commands.empty());
  EXPECT_FALSE(context_->permissions.grants.has_app_manifest);
}

TEST_F(GeneratedAppContext, ConfiguresAFrontendFolderAndNoWindow) {
  const auto& config = context_->config;
  ASSERT_TRUE(config.build.frontend_source.has_value());
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(*config.build.frontend_source));
  // The frontend source must hold the path alternative of the variant, not merely compare equal to
  // a path.
  EXPECT_EQ(std::get<std::filesystem::path>(*config.build.frontend_source), "../dist");
  // No window comes from the configuration.
  EXPECT_TRUE(config.app.windows.empty());
  EXPECT_FALSE(config.app.security.freeze_prototype);
  EXPECT_FALSE(config.app.security.content_security_policy.has_value());
  EXPECT_FALSE(config.app.security.extra_response_headers.has_value());
}

TEST_F(GeneratedAppContext, SetsNoDevelopmentAddressTrayIconOrFurtherSwitch) {
  const auto& config = context_->config;
  EXPECT_FALSE(config.build.development_url.has_value());
  EXPECT_FALSE(config.app.tray_icon.has_value());
  EXPECT_FALSE(config.app.macos_private_api);
  EXPECT_FALSE(config.app.gtk_application_id);
}

TEST_F(GeneratedAppContext, KeepsTheSecuritySettingsAtTheirDefaults) {
  const auto& security = context_->config.app.security;
  EXPECT_FALSE(security.development_content_security_policy.has_value());
  EXPECT_TRUE(security.capabilities.empty());
  // keep_served_policy and file_scheme.scope are variants, so each test pins the alternative held
  // as well as its value.
  ASSERT_TRUE(std::holds_alternative<bool>(security.keep_served_policy));
  EXPECT_FALSE(std::get<bool>(security.keep_served_policy));
  ASSERT_TRUE(std::holds_alternative<std::vector<std::filesystem::path>>(security.file_scheme.scope));
  EXPECT_TRUE(std::get<std::vector<std::filesystem::path>>(security.file_scheme.scope).empty());
  EXPECT_FALSE(security.file_scheme.enabled);
  EXPECT_EQ(security.page_pattern, window_shell::PagePattern::Brownfield);
}

// The packaging list names the project's icon files, in this order; each exists.
TEST_F(GeneratedAppContext, ListsFiveIconFilesThatExist) {
  const auto& icons = context_->config.packaging.icons;
  const std::vector<std::filesystem::path> expected{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                    "icons/icon.icns", "icons/icon.ico"};
  EXPECT_EQ(icons, expected);
  // ZEK_SOURCE_DIR roots the relative icon paths in the source tree; a failure prints the icon
  // that is not a regular file.
  for (const auto& icon : icons) EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(ZEK_SOURCE_DIR) / icon)) << icon;
}

TEST_F(GeneratedAppContext, HoldsThePackagingValues) {
  // Each packaging value is compared with its configured number or text; the dmg window position
  // and background must be unset and every file list empty.
  const auto& packaging = context_->config.packaging;
  EXPECT_EQ(packaging.macos_minimum_system_version, "10.13");
  EXPECT_TRUE(packaging.macos_hardened_runtime);
  EXPECT_EQ(packaging.dmg_window_size.width, 660u);
  EXPECT_EQ(packaging.dmg_window_size.height, 400u);
  EXPECT_EQ(packaging.dmg_app_position.x, 180);
  EXPECT_EQ(packaging.dmg_app_position.y, 170);
  EXPECT_EQ(packaging.dmg_applications_link_position.x, 480);
  EXPECT_EQ(packaging.dmg_applications_link_position.y, 170);
  EXPECT_FALSE(packaging.dmg_window_position.has_value());
  EXPECT_FALSE(packaging.dmg_background.has_value());
  EXPECT_EQ(packaging.ios_minimum_system_version, "14.0");
  EXPECT_EQ(packaging.android_min_sdk_version, 24u);
  EXPECT_FALSE(packaging.android_version_code.has_value());
  EXPECT_EQ(packaging.rpm_release, "1");
  EXPECT_EQ(packaging.rpm_epoch, 0u);
  EXPECT_EQ(packaging.windows_webview_install, window_shell::WebviewRuntimeInstall::DownloadBootstrapper);
  EXPECT_TRUE(packaging.windows_webview_install_silent);
  EXPECT_TRUE(packaging.deb_files.empty());
  EXPECT_TRUE(packaging.rpm_files.empty());
  EXPECT_TRUE(packaging.appimage_files.empty());
  EXPECT_TRUE(packaging.macos_files.empty());
}

TEST_F(GeneratedAppContext, HoldsOnlyTheUpdaterEntryInThreeMembers) {
  const auto& plugins = context_->config.plugins;
  // updater must be the only plugin entry.
  ASSERT_EQ(plugins.size(), 1u);
  const auto& settings = plugins.at("updater");
  std::vector<std::string> members;
  // Collecting the member names checks both which keys exist and the order in which items() yields
  // them.
  for (const auto& [key, value] : settings.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"dangerousInsecureTransportProtocol", "endpoints", "pubkey"}));
  ASSERT_TRUE(settings.at("endpoints").is_array());
  EXPECT_EQ(settings.at("endpoints").size(), 1u);
}

TEST_F(GeneratedAppContext, UpdateSettingsReadWithoutErrorAndNeedTheSwitchForHttp) {
  const auto& settings = context_->config.plugins.at("updater");
  // read_settings takes a pointer to the JSON settings and returns their parsed form or an error
  // text.
  auto read = update_component::read_settings(&settings);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->endpoints.size(), 1u);
  // The single endpoint and the public key must read back equal to the built-in constants.
  EXPECT_EQ(read->endpoints[0].href(), UPDATE_ENDPOINT);
  EXPECT_EQ(read->pubkey, UPDATE_PUBKEY);
  EXPECT_FALSE(read->windows.has_value());

  // With the insecure-transport switch turned off, the same settings are refused, which shows that
  // the endpoint is not https and is accepted only because of the switch.
  auto strict = settings;
  strict["dangerousInsecureTransportProtocol"] = false;
  auto refused = update_component::read_settings(&strict);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The configured updater endpoint must use a secure protocol like `https`.");
}

// A version text that does not parse stops the construction with the parser's error.
TEST(PackageVersion, ParsesOrFailsWithTheUnwrapMessage) {
  // package_version throws std::logic_error whose text is the unwrap prefix followed by the
  // parser's message; each case compares the whole text.
  EXPECT_EQ(package_version("0.2.0"), (semver::Version{0, 2, 0, {}, {}}));
  const std::pair<const char*, const char*> failures[] = {
      {"0.2", "unexpected end of input while parsing minor version number"},
      {"", "empty string, expected a semver version"},
      {"v0.2.0", "unexpected character 'v' while parsing major version number"},
  };
  for (const auto& [text, parser_error] : failures) {
    try {
      package_version(text);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << '"' << text << "\" parsed";
    } catch (const std::logic_error& failure) {
      EXPECT_EQ(failure.what(), "called `Result::unwrap()` on an `Err` value: " + std::string(parser_error)) << text;
    }
  }
}

TEST(BuildSettings, NameAKnownBundleType) {
  const std::string_view known[] = {"deb", "rpm", "appimage", "msi", "nsis", "unknown"};
  // BUNDLE_TYPE must be one of these names; a failure prints its value.
  EXPECT_NE(std::find(std::begin(known), std::end(known), BUNDLE_TYPE), std::end(known)) << BUNDLE_TYPE;
}

}  // namespace
}  // namespace zek::config

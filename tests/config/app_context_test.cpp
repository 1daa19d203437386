#include "src/config/app_context.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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

TEST_F(GeneratedAppContext, KeepsTheProductNameTwiceInSeparateBuffers) {
  ASSERT_TRUE(context_->config.product_name.has_value());
  EXPECT_EQ(context_->package_info.name, *context_->config.product_name);
  EXPECT_NE(context_->package_info.name.data(), context_->config.product_name->data());
}

TEST_F(GeneratedAppContext, HasEmptyAuthorsAndNoApplicationIcon) {
  EXPECT_TRUE(context_->package_info.authors.empty());
  EXPECT_NE(context_->package_info.authors.data(), nullptr);
  EXPECT_FALSE(context_->app_icon.has_value());
}

TEST_F(GeneratedAppContext, CarriesVersionZeroTwoZeroAsASemanticVersion) {
  const auto& version = context_->package_info.version;
  EXPECT_EQ(version, (semver::Version{0, 2, 0, {}, {}}));
  EXPECT_TRUE(version.pre_release.empty());
  EXPECT_TRUE(version.build_metadata.empty());
  EXPECT_EQ(version.to_string(), context_->config.version.value_or(""));
}

TEST_F(GeneratedAppContext, HasThe32PixelWindowIconWithTransparentCorners) {
  ASSERT_TRUE(context_->default_window_icon.has_value());
  const auto& icon = *context_->default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  auto alpha = [&](int x, int y) { return icon.rgba[(y * 32 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 0), 0);
  EXPECT_EQ(alpha(0, 31), 0);
  EXPECT_EQ(alpha(31, 31), 0);

  // The picture: blue, a white mark and an orange dot, among its opaque pixels.
  bool blue = false, white = false, orange = false;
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
  const std::vector<std::string_view> expected{page_api::core_page_script(), page_api::opener_page_script(),
                                               page_api::updater_page_script()};
  EXPECT_EQ(*context_->page_api_scripts, expected);
  EXPECT_TRUE(context_->config.app.global_page_interface);
}

TEST_F(GeneratedAppContext, ServesTheSettingsPageFromItsOwnTable) {
  ASSERT_NE(context_->embedded_files, nullptr);
  EXPECT_TRUE(context_->embedded_files->get("/index.html").has_value());
  EXPECT_EQ(context_->embedded_files->enumerate().size(), 1u);
}

TEST_F(GeneratedAppContext, HasTwelveManifestsAndNoGrants) {
  EXPECT_EQ(context_->permissions.manifests.size(), 12u);
  EXPECT_TRUE(context_->permissions.grants.allowed_commands.empty());
  EXPECT_FALSE(context_->permissions.grants.has_app_manifest);
}

TEST_F(GeneratedAppContext, ConfiguresAFrontendFolderAndNoWindow) {
  const auto& config = context_->config;
  ASSERT_TRUE(config.build.frontend_source.has_value());
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(*config.build.frontend_source));
  EXPECT_EQ(std::get<std::filesystem::path>(*config.build.frontend_source), "../dist");
  EXPECT_TRUE(config.app.windows.empty());
  EXPECT_FALSE(config.app.security.freeze_prototype);
  EXPECT_FALSE(config.app.security.content_security_policy.has_value());
  EXPECT_FALSE(config.app.security.extra_response_headers.has_value());
}

// The packaging list names the project's icon files; each exists.
TEST_F(GeneratedAppContext, ListsFiveIconFilesThatExist) {
  const auto& icons = context_->config.packaging.icons;
  ASSERT_EQ(icons.size(), 5u);
  EXPECT_EQ(icons.front(), "icons/32x32.png");
  EXPECT_EQ(icons.back(), "icons/icon.ico");
  for (const auto& icon : icons) EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(ZEK_SOURCE_DIR) / icon)) << icon;
}

TEST_F(GeneratedAppContext, HoldsOnlyTheUpdaterEntryInThreeMembers) {
  const auto& plugins = context_->config.plugins;
  ASSERT_EQ(plugins.size(), 1u);
  const auto& settings = plugins.at("updater");
  std::vector<std::string> members;
  for (const auto& [key, value] : settings.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"dangerousInsecureTransportProtocol", "endpoints", "pubkey"}));
  ASSERT_TRUE(settings.at("endpoints").is_array());
  EXPECT_EQ(settings.at("endpoints").size(), 1u);
}

TEST_F(GeneratedAppContext, UpdateSettingsReadWithoutErrorAndNeedTheSwitchForHttp) {
  const auto& settings = context_->config.plugins.at("updater");
  auto read = update_component::read_settings(&settings);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->endpoints.size(), 1u);
  EXPECT_EQ(read->endpoints[0].href(), UPDATE_ENDPOINT);
  EXPECT_EQ(read->pubkey, UPDATE_PUBKEY);
  EXPECT_FALSE(read->windows.has_value());

  auto strict = settings;
  strict["dangerousInsecureTransportProtocol"] = false;
  auto refused = update_component::read_settings(&strict);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The configured updater endpoint must use a secure protocol like `https`.");
}

TEST(BuildSettings, NameAKnownBundleType) {
  const std::string_view known[] = {"deb", "rpm", "appimage", "msi", "nsis", "unknown"};
  EXPECT_NE(std::find(std::begin(known), std::end(known), BUNDLE_TYPE), std::end(known)) << BUNDLE_TYPE;
}

}  // namespace
}  // namespace zek::config

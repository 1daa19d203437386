#include "src/config/permissions.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/link_opener/commands.hpp"
#include "platform/update_component/commands.hpp"
#include "platform/window_shell/command_families.hpp"

namespace zek::config {
namespace {

class PermissionTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tables_ = new PagePermissionTables(builtin_permission_tables()); }
  static void TearDownTestSuite() { delete tables_; }
  static const PermissionManifest& family(const std::string& key) { return tables_->manifests.at(key); }
  static PagePermissionTables* tables_;
};
PagePermissionTables* PermissionTables::tables_ = nullptr;

// Every family's commands, from the lists that the page wrappers use too.
std::vector<std::pair<std::string, std::vector<std::string>>> family_commands() {
  std::vector<std::pair<std::string, std::vector<std::string>>> families{{"core", {}}};
  for (const auto& family : window_shell::kCommandFamilies) {
    std::vector<std::string> names;
    for (const auto& command : family.commands) names.emplace_back(command.name);
    families.emplace_back(std::string(family.key), std::move(names));
  }
  families.emplace_back(std::string(link_opener::kFamilyKey),
                        std::vector<std::string>(std::begin(link_opener::kCommands), std::end(link_opener::kCommands)));
  families.emplace_back(
      std::string(update_component::kFamilyKey),
      std::vector<std::string>(std::begin(update_component::kCommands), std::end(update_component::kCommands)));
  return families;
}

std::string hyphenated(std::string text) {
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

TEST_F(PermissionTables, HoldTwelveManifestsInKeyOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : tables_->manifests) keys.push_back(key);
  const std::vector<std::string> expected{"core",           "core:app",  "core:event",   "core:image",
                                          "core:menu",      "core:path", "core:resources", "core:tray",
                                          "core:webview",   "core:window", "opener",     "updater"};
  EXPECT_EQ(keys, expected);
}

TEST_F(PermissionTables, CountPermissionsPerFamily) {
  const std::pair<std::string, std::size_t> counts[] = {
      {"core", 0},       {"core:app", 30},       {"core:event", 8}, {"core:image", 10},
      {"core:menu", 44}, {"core:path", 16},      {"core:resources", 2}, {"core:tray", 24},
      {"core:webview", 36}, {"core:window", 156}, {"opener", 7},     {"updater", 8},
  };
  std::size_t total = 0;
  for (const auto& [key, count] : counts) {
    EXPECT_EQ(family(key).permissions.size(), count) << key;
    total += family(key).permissions.size();
  }
  EXPECT_EQ(total, 341u);
}

// Every command has its allow and deny permission, nothing else stands in a family but the
// opener's exception, and the map holds the allow run, then the deny run, each in command order
// (which checks that the command lists are in byte order, as the map is).
TEST_F(PermissionTables, FollowTheNamingRule) {
  for (const auto& [key, commands] : family_commands()) {
    std::vector<std::string> expected_order;
    for (const auto& prefix : {"allow-", "deny-"})
      for (const auto& command : commands) expected_order.push_back(prefix + hyphenated(command));
    if (key == "opener") expected_order.insert(expected_order.begin(), "allow-default-urls");

    std::vector<std::string> stored_order;
    for (const auto& [identifier, permission] : family(key).permissions) {
      stored_order.push_back(identifier);
      EXPECT_EQ(permission.identifier, identifier);
      EXPECT_EQ(identifier.find('_'), std::string::npos) << identifier;
      if (identifier == "allow-default-urls") continue;
      EXPECT_FALSE(permission.description.has_value()) << key << " " << identifier;
      EXPECT_FALSE(permission.scope_allow.has_value()) << key << " " << identifier;
      EXPECT_FALSE(permission.scope_deny.has_value()) << key << " " << identifier;
      EXPECT_FALSE(permission.platforms.has_value()) << key << " " << identifier;
      const bool allow = identifier.starts_with("allow-");
      const auto& named = allow ? permission.commands_allowed : permission.commands_denied;
      const auto& other = allow ? permission.commands_denied : permission.commands_allowed;
      ASSERT_EQ(named.size(), 1u) << key << " " << identifier;
      EXPECT_EQ((allow ? "allow-" : "deny-") + hyphenated(named[0]), identifier);
      EXPECT_TRUE(other.empty()) << key << " " << identifier;
    }
    EXPECT_EQ(stored_order, expected_order) << key;
  }
}

TEST_F(PermissionTables, KeepTheOpenersExceptionAsScopeEntriesOnly) {
  const auto& permission = family("opener").permissions.at("allow-default-urls");
  EXPECT_FALSE(permission.description.has_value());
  EXPECT_TRUE(permission.commands_allowed.empty());
  EXPECT_TRUE(permission.commands_denied.empty());
  EXPECT_FALSE(permission.scope_deny.has_value());
  EXPECT_FALSE(permission.platforms.has_value());
  ASSERT_TRUE(permission.scope_allow.has_value());
  std::vector<std::string> urls;
  for (const auto& entry : *permission.scope_allow) {
    ASSERT_TRUE(entry.is_object());
    EXPECT_EQ(entry.size(), 1u);
    urls.push_back(entry.at("url").get<std::string>());
  }
  EXPECT_EQ(urls, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
}

// Members name permissions of their own family (short form) or another family's default set
// (full form); no set holds a deny permission.
TEST_F(PermissionTables, DefaultSetsNameExistingPermissionsInTheirStoredOrder) {
  const std::pair<std::string, std::size_t> sizes[] = {
      {"core", 9},       {"core:app", 8},      {"core:event", 4},     {"core:image", 5},
      {"core:menu", 22}, {"core:path", 8},     {"core:resources", 1}, {"core:tray", 12},
      {"core:webview", 4}, {"core:window", 28}, {"opener", 3},        {"updater", 4},
  };
  for (const auto& [key, size] : sizes) {
    const auto& manifest = family(key);
    ASSERT_TRUE(manifest.default_set.has_value()) << key;
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_EQ(manifest.default_set->description, "");
    EXPECT_TRUE(manifest.named_sets.empty()) << key;
    EXPECT_FALSE(manifest.global_scope_schema.has_value()) << key;
    const auto& members = manifest.default_set->members;
    EXPECT_EQ(members.size(), size) << key;
    EXPECT_FALSE(std::is_sorted(members.begin(), members.end()) && members.size() > 1) << key << " is sorted";
    for (const auto& member : members) {
      EXPECT_FALSE(member.starts_with("deny-")) << key << " " << member;
      if (auto colon = member.rfind(':'); colon != std::string::npos) {
        EXPECT_EQ(member.substr(colon + 1), "default") << member;
        EXPECT_TRUE(tables_->manifests.contains(member.substr(0, colon))) << member;
      } else {
        EXPECT_TRUE(manifest.permissions.contains(member)) << key << " " << member;
      }
    }
  }
  const auto& core = family("core").default_set->members;
  EXPECT_EQ(core.front(), "core:path:default");
  EXPECT_EQ(core.back(), "core:tray:default");
  // The shell-version command's allow permission is the app set's third member.
  EXPECT_EQ(family("core:app").default_set->members[2], "allow-toolkit-version");
  EXPECT_EQ(family("opener").default_set->members.back(), "allow-default-urls");
  EXPECT_EQ(family("updater").default_set->members.back(), "allow-download-and-install");
}

TEST_F(PermissionTables, GrantNothing) {
  const auto& grants = tables_->grants;
  EXPECT_TRUE(grants.allowed_commands.empty());
  EXPECT_TRUE(grants.denied_commands.empty());
  EXPECT_TRUE(grants.command_scopes.empty());
  EXPECT_TRUE(grants.global_scopes.empty());
  EXPECT_FALSE(grants.has_app_manifest);
  EXPECT_TRUE(tables_->caches.command_scopes.empty());
  ASSERT_NE(tables_->caches.global, nullptr);
  std::lock_guard lock(tables_->caches.global->lock);
  EXPECT_TRUE(tables_->caches.global->values.empty());
}

TEST(PageCommandName, DropsTheCorePrefixOnly) {
  EXPECT_EQ(page_command_name("core:window", "close"), "plugin:window|close");
  EXPECT_EQ(page_command_name("core:resources", "close"), "plugin:resources|close");
  EXPECT_EQ(page_command_name("opener", "open_url"), "plugin:opener|open_url");
  EXPECT_EQ(page_command_name("updater", "download_and_install"), "plugin:updater|download_and_install");
}

}  // namespace
}  // namespace zek::config

/*
 * Checks the built-in permission tables against the permission model written in
 * tests/config/permission_tables.json. `differences` compares three things: the tables, the
 * command lists read from the window shell, opener and updater constants, and the expected file.
 * It returns one line per mismatch, so one test needs an empty result and another needs each
 * deliberate change to produce at least one line. The remaining tests pin the per-family counts,
 * the rules for default sets, the opener's scope-only exception, the empty grants, the keys of
 * global scopes and how page command names are formed. The fixture builds the tables once and
 * shares them read-only; tests that change inputs build their own copies.
 */
#include "src/config/permissions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/link_opener/commands.hpp"
#include "platform/update_component/commands.hpp"
#include "platform/window_shell/command_families.hpp"
#include "platform/window_shell/page_origin.hpp"

namespace zek::config {
namespace {

class PermissionTables : public ::testing::Test {
 protected:
  // Built once before the suite's first test and deleted after its last. `family` looks up with
  // `at`, so an unknown key throws and fails the test instead of returning an empty manifest.
  static void SetUpTestSuite() { tables_ = new PagePermissionTables(builtin_permission_tables()); }
  static void TearDownTestSuite() { delete tables_; }
  static const PermissionManifest& family(const std::string& key) { return tables_->manifests.at(key); }
  static PagePermissionTables* tables_;
};
PagePermissionTables* PermissionTables::tables_ = nullptr;

// The expected tables, written out from the permission model: each family's commands in byte
// order, its default set in stored order, and the permissions outside the naming rule.
nlohmann::ordered_json expected_tables() {
  std::ifstream in(ZEK_SOURCE_DIR "/tests/config/permission_tables.json");
  // `ordered_json` keeps the file's key order, which `differences` compares against the stored
  // order of family keys.
  return nlohmann::ordered_json::parse(in);
}

// Turns a command name into its identifier form, for example "set_title" into "set-title", which
// gives "allow-set-title".
std::string hyphenated(std::string text) {
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

// What one permission should hold: its allowed and denied commands, and scope entries only for
// exceptions.
struct ExpectedPermission {
  std::vector<std::string> allowed;
  std::vector<std::string> denied;
  std::optional<json::Value> scope_allow;
};

// Each command gives an allow/deny pair holding just that command. Exceptions add identifiers that
// carry scope_allow entries only, converted to `json::Value` by dumping and reparsing. The
// std::map keeps the identifiers in byte order, which is the order the stored identifiers are
// compared against.
std::map<std::string, ExpectedPermission> expected_permissions(const nlohmann::ordered_json& family) {
  std::map<std::string, ExpectedPermission> permissions;
  for (const auto& command : family["commands"]) {
    auto name = command.get<std::string>();
    permissions["allow-" + hyphenated(name)] = {{name}, {}, std::nullopt};
    permissions["deny-" + hyphenated(name)] = {{}, {name}, std::nullopt};
  }
  if (family.contains("exceptions"))
    for (const auto& [identifier, exception] : family["exceptions"].items())
      permissions[identifier] = {{}, {}, json::Value::parse(exception["scope_allow"].dump())};
  return permissions;
}

// Joins with single spaces, so an empty list gives "" and the mismatch lines stay on one line.
std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const auto& t : texts) text += (text.empty() ? "" : " ") + t;
  return text;
}

// Family key and commands, as the lists that the tables and the page wrappers are made from hold
// them.
using CommandLists = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Window shell families come in their declared order, then opener, then updater, as each source
// lists them.
CommandLists command_lists() {
  CommandLists lists;
  for (const auto& family : window_shell::kCommandFamilies) {
    std::vector<std::string> names;
    for (const auto& command : family.commands) names.emplace_back(command.name);
    lists.emplace_back(std::string(family.key), std::move(names));
  }
  lists.emplace_back(std::string(link_opener::kFamilyKey),
                     std::vector<std::string>(std::begin(link_opener::kCommands), std::end(link_opener::kCommands)));
  lists.emplace_back(
      std::string(update_component::kFamilyKey),
      std::vector<std::string>(std::begin(update_component::kCommands), std::end(update_component::kCommands)));
  return lists;
}

// Where the tables or the command lists differ from the expected ones, one line each; none when
// they match.
std::vector<std::string> differences(const PagePermissionTables& tables, const CommandLists& lists,
                                     const nlohmann::ordered_json& expected) {
  // Each returned line names the family and what it found, so a failing test prints the actual
  // values.
  std::vector<std::string> found;
  // The stored order of commands is their byte order.
  for (const auto& [key, names] : lists) {
    // A list must exist in the expected file, match it in order and be sorted. The sort check
    // still catches a wrong order if the file were changed in the same way.
    if (!expected.contains(key) || names != expected[key]["commands"].get<std::vector<std::string>>() ||
        !std::is_sorted(names.begin(), names.end()))
      found.push_back(key + ": command list " + joined(names));
  }
  // The expected file holds exactly one family more than there are command lists.
  if (lists.size() + 1 != expected.size())
    found.push_back("command lists for " + std::to_string(lists.size()) + " families");

  std::vector<std::string> keys, expected_keys;
  for (const auto& [key, manifest] : tables.manifests) keys.push_back(key);
  for (const auto& [key, family] : expected.items()) expected_keys.push_back(key);
  // Family keys are compared in order, so a renamed or reordered family is reported even when the
  // counts agree.
  if (keys != expected_keys) found.push_back("family keys: " + joined(keys));

  for (const auto& [key, family] : expected.items()) {
    auto stored = tables.manifests.find(key);
    // A family missing from the tables was already reported by the key comparison, so its details
    // are skipped.
    if (stored == tables.manifests.end()) continue;
    const PermissionManifest& manifest = stored->second;
    const auto where = key + ": ";
    // Each default set must be called "default", have an empty description, and list the file's
    // members in the file's order.
    if (!manifest.default_set) {
      found.push_back(where + "no default set");
    } else {
      const auto& set = *manifest.default_set;
      if (set.identifier != "default" || !set.description.empty())
        found.push_back(where + "default set \"" + set.identifier + "\" \"" + set.description + "\"");
      if (set.members != family["default"].get<std::vector<std::string>>())
        found.push_back(where + "default set members " + joined(set.members));
    }
    // The stored tables use no named sets and no global scope schema, so any of them counts as a
    // difference.
    if (!manifest.named_sets.empty()) found.push_back(where + "named sets");
    if (manifest.global_scope_schema) found.push_back(where + "a global scope schema");

    const auto permissions = expected_permissions(family);
    std::vector<std::string> identifiers, expected_identifiers;
    for (const auto& [identifier, permission] : manifest.permissions) identifiers.push_back(identifier);
    for (const auto& [identifier, permission] : permissions) expected_identifiers.push_back(identifier);
    // Identifiers are compared as ordered lists: one missing, extra or renamed permission gives
    // one line here.
    if (identifiers != expected_identifiers) found.push_back(where + "permissions " + joined(identifiers));

    for (const auto& [identifier, permission] : manifest.permissions) {
      auto wanted = permissions.find(identifier);
      // Identifiers the model lacks were reported just above, so only shared ones are compared
      // field by field.
      if (wanted == permissions.end()) continue;
      const auto at = where + identifier + ": ";
      if (permission.identifier != identifier) found.push_back(at + "stored as " + permission.identifier);
      if (permission.commands_allowed != wanted->second.allowed)
        found.push_back(at + "allows " + joined(permission.commands_allowed));
      if (permission.commands_denied != wanted->second.denied)
        found.push_back(at + "denies " + joined(permission.commands_denied));
      // Presence must agree first; only when both hold entries are the values compared, after
      // converting the stored entries to `json::Value`.
      if (permission.scope_allow.has_value() != wanted->second.scope_allow.has_value() ||
          (permission.scope_allow && json::Value(*permission.scope_allow) != *wanted->second.scope_allow))
        found.push_back(at + "scope allow entries");
      // Any description, scope deny entries or platform list counts, even an empty one, since only
      // presence is tested.
      if (permission.description) found.push_back(at + "a description");
      if (permission.scope_deny) found.push_back(at + "scope deny entries");
      if (permission.platforms) found.push_back(at + "a platforms list");
    }
  }
  return found;
}

// Byte order puts "core" before "core:app" as a prefix, and "opener" after every "core:" key.
TEST_F(PermissionTables, HoldTwelveManifestsInKeyOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : tables_->manifests) keys.push_back(key);
  const std::vector<std::string> expected{"core",           "core:app",  "core:event",   "core:image",
                                          "core:menu",      "core:path", "core:resources", "core:tray",
                                          "core:webview",   "core:window", "opener",     "updater"};
  EXPECT_EQ(keys, expected);
}

// An allow/deny pair per command makes a count even, so opener's odd 7 comes from its scope-only
// allow-default-urls. The twelve counts add up to 341.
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

TEST_F(PermissionTables, MatchTheExpectedTables) {
  // On failure the mismatch lines are printed as the vector's elements.
  EXPECT_EQ(differences(*tables_, command_lists(), expected_tables()), std::vector<std::string>{});
}

// The comparison notices a wrong name or order in the tables, in the command lists and in the
// expected tables themselves.
TEST_F(PermissionTables, ADifferentNameOrOrderIsNoticed) {
  // Each case starts from fresh copies of all three inputs, so a change neither leaks into the
  // next case nor touches the shared fixture.
  struct Inputs {
    PagePermissionTables tables = builtin_permission_tables();
    CommandLists lists = command_lists();
    nlohmann::ordered_json expected = expected_tables();
  };
  auto permission = [](Inputs& in, const char* family, const char* identifier) -> PagePermission& {
    return in.tables.manifests.at(family).permissions.at(identifier);
  };
  auto members = [](Inputs& in, const char* family) -> std::vector<std::string>& {
    return in.tables.manifests.at(family).default_set->members;
  };
  // Moves the node to a new key and keeps its value, so the permission's own identifier field
  // still holds the old name.
  auto rekey = [](auto& map, const char* from, const char* to) {
    auto node = map.extract(from);
    node.key() = to;
    map.insert(std::move(node));
  };
  // Each change touches one input. The description case sets an empty string, which still counts
  // as present.
  const std::pair<const char*, std::function<void(Inputs&)>> changes[] = {
      {"a misspelled command",
       [&](Inputs& in) { permission(in, "core:window", "allow-set-title").commands_allowed = {"set_titel"}; }},
      {"a misspelled identifier",
       [&](Inputs& in) {
         rekey(in.tables.manifests.at("core:tray").permissions, "deny-set-tooltip", "deny-set-tooltlp");
       }},
      {"a missing permission",
       [](Inputs& in) { in.tables.manifests.at("core:path").permissions.erase("deny-resolve-directory"); }},
      {"a command denied by its allow permission",
       [&](Inputs& in) { permission(in, "updater", "allow-check").commands_denied = {"check"}; }},
      {"an address pattern changed",
       [&](Inputs& in) { (*permission(in, "opener", "allow-default-urls").scope_allow)[1]["url"] = "tel:"; }},
      {"a description", [&](Inputs& in) { permission(in, "core:event", "allow-emit").description = ""; }},
      {"two default members swapped",
       [&](Inputs& in) { std::swap(members(in, "core:app")[0], members(in, "core:app")[1]); }},
      {"two families' sets swapped in core",
       [&](Inputs& in) { std::swap(members(in, "core")[3], members(in, "core")[4]); }},
      {"a default member missing", [&](Inputs& in) { members(in, "core:webview").pop_back(); }},
      {"a family under another key", [&](Inputs& in) { rekey(in.tables.manifests, "core:image", "core:images"); }},
      {"two listed commands swapped", [](Inputs& in) { std::swap(in.lists[8].second[0], in.lists[8].second[1]); }},
      {"a listed command misspelled", [](Inputs& in) { in.lists[0].second[2] = "bundle-type"; }},
      {"an expected command renamed", [](Inputs& in) { in.expected["core:menu"]["commands"][4] = "is_checkd"; }},
      {"two expected commands swapped",
       [](Inputs& in) { std::swap(in.expected["opener"]["commands"][0], in.expected["opener"]["commands"][1]); }},
      {"two expected default members swapped",
       [](Inputs& in) { std::swap(in.expected["core:tray"]["default"][10], in.expected["core:tray"]["default"][11]); }},
  };
  // Every change must give at least one line; the case's name is printed if it gives none.
  for (const auto& [what, change] : changes) {
    Inputs inputs;
    change(inputs);
    EXPECT_FALSE(differences(inputs.tables, inputs.lists, inputs.expected).empty()) << what;
  }
}

// allow-default-urls allows and denies no command. Its only content is four single-key objects
// whose "url" patterns must come in exactly this order.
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
    // Sets with more than one member must not be in sorted order, which shows the stored order is
    // kept rather than re-sorted; a one-member set such as core:resources passes.
    EXPECT_FALSE(std::is_sorted(members.begin(), members.end()) && members.size() > 1) << key << " is sorted";
    for (const auto& member : members) {
      EXPECT_FALSE(member.starts_with("deny-")) << key << " " << member;
      // A member with a colon is split at its last colon: "core:path:default" names the family
      // "core:path", and the part after the colon must be "default". A member without a colon must
      // be one of the family's own permissions.
      if (auto colon = member.rfind(':'); colon != std::string::npos) {
        EXPECT_EQ(member.substr(colon + 1), "default") << member;
        EXPECT_TRUE(tables_->manifests.contains(member.substr(0, colon))) << member;
      } else {
        EXPECT_TRUE(manifest.permissions.contains(member)) << key << " " << member;
      }
    }
  }
  // core's set is made of other families' default sets; its first and last members are fixed here.
  const auto& core = family("core").default_set->members;
  EXPECT_EQ(core.front(), "core:path:default");
  EXPECT_EQ(core.back(), "core:tray:default");
  // The shell-version command's allow permission is the app set's third member.
  EXPECT_EQ(family("core:app").default_set->members[2], "allow-toolkit-version");
  EXPECT_EQ(family("opener").default_set->members.back(), "allow-default-urls");
  EXPECT_EQ(family("updater").default_set->members.back(), "allow-download-and-install");
}

// The built-in grants allow, deny and scope nothing, and no app manifest is marked. The global
// cache is allocated all the same, and its values are read under its lock.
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

// A command's global scope stands under its family name, or under "__app-acl__" for one of the
// program's own commands. The built-in grants hold none.
TEST_F(PermissionTables, GlobalScopesStandUnderTheFamilyNameOrTheAppKey) {
  // A command without the "plugin:" form uses the app key; "plugin:NAME|command" uses NAME.
  struct Row {
    const char* command;
    const char* key;
  } rows[] = {
      {"get_mode", "__app-acl__"},
      {"check_update", "__app-acl__"},
      {"plugin:window|close", "window"},
      {"plugin:opener|open_url", "opener"},
      {"plugin:updater|download_and_install", "updater"},
  };
  // Grants for the app key and for opener only, so window and updater commands must find no scope.
  window_shell::CommandGrants granted;
  granted.global_scopes["__app-acl__"].allow.push_back("own");
  granted.global_scopes["opener"].allow.push_back("opener's");
  for (const auto& row : rows) {
    EXPECT_EQ(window_shell::global_scope_key(row.command), row.key) << row.command;
    EXPECT_EQ(window_shell::global_scope(tables_->grants, row.command), nullptr) << row.command;
    auto found = granted.global_scopes.find(row.key);
    // A found scope must be the map's own entry (same address), not a copy; the built-in grants
    // give null for every row.
    EXPECT_EQ(window_shell::global_scope(granted, row.command),
              found == granted.global_scopes.end() ? nullptr : &found->second)
        << row.command;
  }
  EXPECT_EQ(window_shell::kAppAclKey, "__app-acl__");
}

// Only the "core:" part of a family key is dropped; other family keys are kept as they are, so
// "opener" gives "plugin:opener|open_url".
TEST(PageCommandName, DropsTheCorePrefixOnly) {
  EXPECT_EQ(page_command_name("core:window", "close"), "plugin:window|close");
  EXPECT_EQ(page_command_name("core:resources", "close"), "plugin:resources|close");
  EXPECT_EQ(page_command_name("opener", "open_url"), "plugin:opener|open_url");
  EXPECT_EQ(page_command_name("updater", "download_and_install"), "plugin:updater|download_and_install");
}

}  // namespace
}  // namespace zek::config

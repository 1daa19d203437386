/*
 * Builds the permission manifests that pages are checked against: one for each command family of
 * the shell, one for the link opener and one for the update component, plus a "core" manifest with
 * no commands whose default set lists the shell families' default sets. For each command,
 * manifest() makes an "allow-" and a "deny-" permission from the command name with its underscores
 * turned to hyphens, and a "default" set from a hand-kept list. The default lists sit beside the
 * command lists, and shell_family_defaults throws for any shell family it has no list for.
 */
#include "src/config/permissions.hpp"

#include <span>
#include <stdexcept>
#include <string_view>

#include "platform/link_opener/commands.hpp"
#include "platform/update_component/commands.hpp"
#include "platform/window_shell/command_families.hpp"

namespace zek::config {
namespace {

// The default sets' members in their stored order, which is not the identifiers' order.
constexpr std::string_view kCoreDefault[] = {
    "core:path:default", "core:event:default",     "core:window:default",
    "core:webview:default", "core:app:default",    "core:image:default",
    "core:resources:default", "core:menu:default", "core:tray:default",
};
// Entries are permission identifiers in the form manifest() builds ("allow-" and the hyphenated
// command name); nothing in this file checks them against the family's command list.
constexpr std::string_view kAppDefault[] = {
    "allow-version",           "allow-name",          "allow-toolkit-version",
    "allow-identifier",        "allow-bundle-type",   "allow-register-listener",
    "allow-remove-listener",   "allow-supports-multiple-windows",
};
constexpr std::string_view kEventDefault[] = {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"};
constexpr std::string_view kImageDefault[] = {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba",
                                              "allow-size"};
constexpr std::string_view kMenuDefault[] = {
    "allow-new",          "allow-append",          "allow-prepend",
    "allow-insert",       "allow-remove",          "allow-remove-at",
    "allow-items",        "allow-get",             "allow-popup",
    "allow-create-default", "allow-set-as-app-menu", "allow-set-as-window-menu",
    "allow-text",         "allow-set-text",        "allow-is-enabled",
    "allow-set-enabled",  "allow-set-accelerator", "allow-set-as-windows-menu-for-nsapp",
    "allow-set-as-help-menu-for-nsapp", "allow-is-checked", "allow-set-checked",
    "allow-set-icon",
};
constexpr std::string_view kPathDefault[] = {
    "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
    "allow-dirname",           "allow-extname", "allow-basename",  "allow-is-absolute",
};
constexpr std::string_view kResourcesDefault[] = {"allow-close"};
constexpr std::string_view kTrayDefault[] = {
    "allow-new",          "allow-get-by-id",        "allow-remove-by-id",
    "allow-set-icon",     "allow-set-menu",         "allow-set-tooltip",
    "allow-set-title",    "allow-set-visible",      "allow-set-temp-dir-path",
    "allow-set-icon-as-template", "allow-set-icon-with-as-template", "allow-set-show-menu-on-left-click",
};
constexpr std::string_view kWebviewDefault[] = {
    "allow-get-all-webviews", "allow-webview-position", "allow-webview-size", "allow-internal-toggle-devtools",
};
constexpr std::string_view kWindowDefault[] = {
    "allow-get-all-windows",  "allow-scale-factor",     "allow-inner-position",  "allow-outer-position",
    "allow-inner-size",       "allow-outer-size",       "allow-is-fullscreen",   "allow-is-minimized",
    "allow-is-maximized",     "allow-is-focused",       "allow-is-decorated",    "allow-is-resizable",
    "allow-is-maximizable",   "allow-is-minimizable",   "allow-is-closable",     "allow-is-visible",
    "allow-is-enabled",       "allow-title",            "allow-current-monitor", "allow-primary-monitor",
    "allow-monitor-from-point", "allow-available-monitors", "allow-cursor-position", "allow-theme",
    "allow-is-always-on-top", "allow-activity-name",    "allow-scene-identifier", "allow-internal-toggle-maximize",
};
// "allow-default-urls" is not made by manifest(); builtin_permission_tables adds it from
// opener_default_urls.
constexpr std::string_view kOpenerDefault[] = {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"};
constexpr std::string_view kUpdaterDefault[] = {"allow-check", "allow-download", "allow-install",
                                                "allow-download-and-install"};

// The one permission outside the naming rule: it names no command and only carries the link
// opener's address patterns.
PagePermission opener_default_urls() {
  PagePermission permission;
  permission.identifier = "allow-default-urls";
  // The optional scope is made present (as an empty list) before entries are pushed; each entry is
  // an object with one "url" field, so the first is {"url": "mailto:*"}.
  permission.scope_allow.emplace();
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    json::Value entry = json::Value::object();
    entry["url"] = pattern;
    permission.scope_allow->push_back(std::move(entry));
  }
  return permission;
}

// Only underscores change, and case is kept: "open_external" becomes "open-external".
std::string hyphenated(std::string_view command) {
  std::string text(command);
  for (char& c : text)
    if (c == '_') c = '-';
  return text;
}

// Each command yields two permissions; for example "get_all_windows" gives
// "allow-get-all-windows", which allows it, and "deny-get-all-windows", which denies it. The
// default set is named "default" and lists the given identifiers in their stored order.
PermissionManifest manifest(std::span<const std::string_view> commands, std::span<const std::string_view> defaults) {
  PermissionManifest manifest;
  manifest.default_set = PagePermissionSet{"default", "", {defaults.begin(), defaults.end()}};
  for (std::string_view command : commands) {
    PagePermission allow;
    allow.identifier = "allow-" + hyphenated(command);
    allow.commands_allowed.emplace_back(command);
    PagePermission deny;
    deny.identifier = "deny-" + hyphenated(command);
    deny.commands_denied.emplace_back(command);
    manifest.permissions.emplace(allow.identifier, std::move(allow));
    manifest.permissions.emplace(deny.identifier, std::move(deny));
  }
  return manifest;
}

// The views point at the names held in family.commands, so the family must outlive the returned
// list; the order is the family's own.
std::vector<std::string_view> command_names(const window_shell::CommandFamily& family) {
  std::vector<std::string_view> names;
  for (const auto& command : family.commands) names.push_back(command.name);
  return names;
}

// The throw makes a family added to kCommandFamilies without a matching list here fail at
// start-up, out of builtin_permission_tables, instead of getting an empty default set.
std::span<const std::string_view> shell_family_defaults(std::string_view key) {
  if (key == "core:app") return kAppDefault;
  if (key == "core:event") return kEventDefault;
  if (key == "core:image") return kImageDefault;
  if (key == "core:menu") return kMenuDefault;
  if (key == "core:path") return kPathDefault;
  if (key == "core:resources") return kResourcesDefault;
  if (key == "core:tray") return kTrayDefault;
  if (key == "core:webview") return kWebviewDefault;
  if (key == "core:window") return kWindowDefault;
  throw std::logic_error("no default set for the command family " + std::string(key));
}

}  // namespace

// Five is the length of "core:". For example, ("core:window", "get_all_windows") gives
// "plugin:window|get_all_windows", while a key without the prefix stays whole: ("opener",
// "open_url") gives "plugin:opener|open_url".
std::string page_command_name(std::string_view family_key, std::string_view command) {
  if (family_key.starts_with("core:")) family_key.remove_prefix(5);
  return "plugin:" + std::string(family_key) + "|" + std::string(command);
}

PagePermissionTables builtin_permission_tables() {
  PagePermissionTables tables;
  // With no commands, the "core" manifest holds no permissions; its only content is a default set
  // that names the shell families' default sets.
  tables.manifests.emplace("core", manifest({}, kCoreDefault));
  for (const auto& family : window_shell::kCommandFamilies)
    tables.manifests.emplace(family.key, manifest(command_names(family), shell_family_defaults(family.key)));

  // The opener's manifest is built first and then given the scope-only permission, so its default
  // set can name "allow-default-urls".
  auto opener = manifest(link_opener::kCommands, kOpenerDefault);
  auto default_urls = opener_default_urls();
  opener.permissions.emplace(default_urls.identifier, std::move(default_urls));
  tables.manifests.emplace(link_opener::kFamilyKey, std::move(opener));
  tables.manifests.emplace(update_component::kFamilyKey, manifest(update_component::kCommands, kUpdaterDefault));
  return tables;
}

}  // namespace zek::config

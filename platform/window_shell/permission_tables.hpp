#pragma once
// Which page commands pages may call. The manifests are the catalogue of what could be granted;
// the grants say what is granted, and the bridge reads only the grants.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.hpp"

namespace zek::window_shell {

struct PagePermission {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> commands_allowed;  // bare command names ("open_url")
  std::vector<std::string> commands_denied;
  std::optional<std::vector<json::Value>> scope_allow;
  std::optional<std::vector<json::Value>> scope_deny;
  std::optional<std::vector<std::string>> platforms;
};

struct PagePermissionSet {
  std::string identifier;
  std::string description;
  // Short identifiers of the same family, or "family:identifier" of another.
  std::vector<std::string> members;
};

struct PermissionManifest {
  std::optional<PagePermissionSet> default_set;
  std::map<std::string, PagePermission> permissions;
  std::map<std::string, PagePermissionSet> named_sets;
  std::optional<json::Value> global_scope_schema;
};

// The pages a grant entry holds for.
struct GrantEntry {
  enum class Origin { Local, Remote };
  Origin origin = Origin::Local;
  std::vector<std::string> remote_urls;     // patterns with "*" for remote pages
  std::vector<std::string> window_labels;   // patterns with "*"
  std::vector<std::string> webview_labels;  // patterns with "*"
  std::optional<std::uint64_t> scope;       // key into CommandGrants::command_scopes
};

struct Scope {
  std::vector<json::Value> allow;
  std::vector<json::Value> deny;
};

// The key of the program's own commands (those without the "plugin:" prefix) among the global
// scopes, which are otherwise keyed by family name.
inline constexpr std::string_view kAppAclKey = "__app-acl__";

struct CommandGrants {
  // Full command names as pages call them ("plugin:window|close").
  std::map<std::string, std::vector<GrantEntry>> allowed_commands;
  std::map<std::string, std::vector<GrantEntry>> denied_commands;
  std::map<std::uint64_t, Scope> command_scopes;
  // Family name (or kAppAclKey) to scope.
  std::map<std::string, Scope> global_scopes;
  // When true, the program's own commands need a grant from every page.
  bool has_app_manifest = false;
};

// Decoded scope values, filled by the bridge as it needs them.
struct ScopeCaches {
  std::map<std::uint64_t, std::optional<json::Value>> command_scopes;
  struct Global {
    std::mutex lock;
    std::map<std::string, json::Value> values;
  };
  std::unique_ptr<Global> global = std::make_unique<Global>();
};

struct PagePermissionTables {
  std::map<std::string, PermissionManifest> manifests;  // family key to manifest
  CommandGrants grants;
  ScopeCaches caches;
};

}  // namespace zek::window_shell

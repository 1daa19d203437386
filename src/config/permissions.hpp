#pragma once
// The program's page permission tables: every manifest of the shell's, the link opener's and the
// update component's commands, and grants that admit none of them.

#include <string>
#include <string_view>

#include "platform/window_shell/permission_tables.hpp"

namespace zek::config {

using window_shell::PagePermission;
using window_shell::PagePermissionSet;
using window_shell::PagePermissionTables;
using window_shell::PermissionManifest;

// The full command name a page uses for a family command: "plugin:" + family name + "|" + command,
// where the family name is the key without "core:".
std::string page_command_name(std::string_view family_key, std::string_view command);

PagePermissionTables builtin_permission_tables();

}  // namespace zek::config

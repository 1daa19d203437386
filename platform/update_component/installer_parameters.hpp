#pragma once
// The parameters an installer is started with: the install mode, the settings' extra installer
// arguments, and the program's own arguments so that the installer can start it again.
// Pure functions, so that every quoting rule can be tested alone.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/update_component/installer_kind.hpp"
#include "platform/update_component/settings.hpp"

namespace zek::update_component {

struct InstallerInputs {
  InstallerKind kind = InstallerKind::Executable;
  UpdateInstallMode mode = UpdateInstallMode::Passive;
  std::span<const std::string> installer_args;     // from the update settings
  std::string_view package_path;                   // the Windows Installer package
  std::span<const std::string> program_arguments;  // the running program's, after its path
};

// One Windows command line. An executable installer: "/P" (passive), "/S" (quiet) or nothing
// (basic UI), "/UPDATE", the installer arguments, "/R", "/ARGS" and the program's arguments,
// each quoted as a Windows program reads its command line. A Windows Installer package: "/i",
// the package path in double quotes, "/passive", "/quiet" or "/qb+", "/promptrestart", the
// installer arguments, "AUTOLAUNCHAPP=True" and LAUNCHAPPARGS with the program's arguments.
std::string windows_command_line(const InstallerInputs& inputs);

// The same parameters as separate arguments for a program started without a command line: the
// package path and every argument as they are. LAUNCHAPPARGS keeps the Windows Installer's own
// property syntax.
std::vector<std::string> installer_arguments(const InstallerInputs& inputs);

// One argument as a Windows program reads it back from its command line: quoted when it is
// empty or holds a blank, a tab or a slash; a double quote escaped with a backslash, and the
// backslashes before it (and, when quoted, at the end) doubled.
std::string quote_windows_argument(std::string_view argument);

// One argument inside LAUNCHAPPARGS="...": empty as """", plain when it holds no blank and no
// double quote, otherwise double quotes doubled twice and the whole enclosed in "" ... "" (for
// "-key=value" only the value).
std::string quote_launch_argument(std::string_view argument);

}  // namespace zek::update_component

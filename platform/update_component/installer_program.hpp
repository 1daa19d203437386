#pragma once
// Which program runs a Windows Installer package.

#include <expected>
#include <string>

namespace zek::update_component {

// SYSTEMROOT + "\System32\msiexec.exe"; when SYSTEMROOT is unset, not UTF-8 or not an absolute
// path, "msiexec.exe" from the first absolute folder of PATH that holds it as an executable
// (never the working folder, which a relative SYSTEMROOT or an empty or relative PATH entry would
// mean). The OS error text when none does.
// The two values are those of the environment variables, null when unset.
std::expected<std::string, std::string> windows_installer_program(const char* systemroot, const char* path);

}  // namespace zek::update_component

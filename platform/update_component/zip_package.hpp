#pragma once
// A ZIP release package: extracted whole into the installation's folder, which then offers the
// installer.

#include <expected>
#include <filesystem>
#include <string>

#include "platform/update_component/installer_kind.hpp"

namespace zek::update_component {

// Checks and extracts the archive in the open file `archive` (read from its start; the
// descriptor stays the caller's) into the folder. Refuses the whole archive before anything is
// written when an entry's name is absolute, holds a ".." component or the entry is a symbolic
// link ("invalid Zip archive: " + the reason); then writes every entry below the folder (files
// with mode 0700, inside the private folder). Errors: "invalid Zip archive: ", "unsupported Zip
// archive: " or "i/o error: " with the reason. Files written before a failure stay.
std::expected<void, std::string> extract_zip(int archive, const std::filesystem::path& folder);

struct FoundInstaller {
  std::filesystem::path path;
  InstallerKind kind;
};

// The first of the folder's top-level regular files, in byte order of names, whose extension is
// exactly "exe" (an executable installer) or "msi" (a Windows Installer package); otherwise
// "binary for the current target not found in the archive".
std::expected<FoundInstaller, std::string> find_installer(const std::filesystem::path& folder);

}  // namespace zek::update_component

#pragma once
// Installing a verified release package: written into a private folder, then handed over to its
// installer, which ends this process.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/update_component/package_file.hpp"
#include "platform/update_component/settings.hpp"

namespace zek::update_component {

struct InstallRequest {
  std::string product_name;
  std::string version;
  PackageFile package;  // verified; closed once the installer is in place
  UpdateInstallMode mode = UpdateInstallMode::Passive;
  std::vector<std::string> installer_args;
  std::vector<std::string> program_arguments;  // handed on so that the installer can start us again
  std::function<void()> cleanup_before_exit;
  std::filesystem::path parent_folder;  // where the installation's folder is made; empty: temporary_folder()
};

// Tells the package's kind, makes the folder, gives the package file its installer name there
// (without copying where the file system allows it) or extracts the ZIP archive from it and picks
// its installer, on the calling thread. Then, as a task on the run time once no other
// installation is handing over (a later one waits without a thread and goes on only when the
// earlier one's installer could not start), runs the clean-up before exit and starts the
// installer, and the process ends. Any failure goes to `failed` with its text, and the
// process goes on; an installer file written from a bare package is removed again, a folder and
// what a ZIP archive left in it stay.
void install_package(InstallRequest request, std::move_only_function<void(std::string)> failed);

}  // namespace zek::update_component

#pragma once
// Handing over to a release's installer.

#include <span>
#include <string>

namespace zek::update_component {

// Starts the program without a shell (argv[0] is the program, then the arguments). When it has
// started, standard output and standard error are flushed and this process ends with 0 at once;
// otherwise the OS error text is given and the process goes on.
std::string start_installer_or_exit(const std::string& program, std::span<const std::string> arguments);

}  // namespace zek::update_component

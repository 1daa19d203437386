#include "platform/update_component/start_installer.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/os_error/os_error.hpp"

extern char** environ;

namespace zek::update_component {

std::string start_installer_or_exit(const std::string& program, std::span<const std::string> arguments) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int failure = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (failure != 0) return os_error::text(failure);
  std::fflush(stdout);
  std::fflush(stderr);
  // At once: no destructors or exit handlers of this process race the tasks that still run.
  _exit(0);
}

}  // namespace zek::update_component

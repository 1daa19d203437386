#include "platform/update_component/start_installer.hpp"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/os_error/os_error.hpp"
#include "platform/posix/spawn.hpp"

namespace zek::update_component {

std::string start_installer_or_exit(const std::string& program, std::span<const std::string> arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  if (int failure = posix::spawn_program(program, argv)) return os_error::text(failure);
  std::fflush(stdout);
  std::fflush(stderr);
  // At once: no destructors or exit handlers of this process race the tasks that still run.
  _exit(0);
}

}  // namespace zek::update_component

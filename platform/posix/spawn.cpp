#include "platform/posix/spawn.hpp"

#include <spawn.h>

#include <vector>

extern char** environ;

namespace zek::posix {

int spawn_program(const std::string& program, std::span<const std::string> argv) {
  std::vector<char*> pointers;
  for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  pid_t child = 0;
  return posix_spawn(&child, program.c_str(), nullptr, nullptr, pointers.data(), environ);
}

}  // namespace zek::posix

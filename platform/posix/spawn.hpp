#pragma once
// Starting another program.

#include <span>
#include <string>

namespace zek::posix {

// Starts the program without a shell and without waiting for it, with this process's environment
// and the argument vector as given (argv[0] first), descriptors 0, 1 and 2 only, every signal at
// its default disposition and an empty signal mask. Gives 0, or the error number when it could
// not start.
int spawn_program(const std::string& program, std::span<const std::string> argv);

}  // namespace zek::posix

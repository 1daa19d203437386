#pragma once

#include "src/config/app_context.hpp"

namespace zek::shell {

inline constexpr std::string_view kContextThreadName = "zek-generated-context";
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Builds the built-in configuration on a thread of its own with an 8 MiB stack and waits for it.
// Stops the program (exit code 101) when the thread cannot be started or ends with a failure.
config::AppContext build_generated_context();

}  // namespace zek::shell

#pragma once
// ScratchFolder and ScopedEnv live in tests/support now; this keeps the old names for the code
// outside tests/ that still includes them from here.

#include "tests/support/scratch_folder.hpp"

namespace zek::shell::testing {

using zek::testing::ScopedEnv;
using zek::testing::ScratchFolder;

}  // namespace zek::shell::testing

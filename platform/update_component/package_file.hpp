#pragma once

#include <cstdint>

#include "platform/posix/file_descriptor.hpp"

namespace zek::update_component {

// A release package as downloaded: a file without a name (see unnamed_file.hpp), read from its
// start, and how many bytes it holds.
struct PackageFile {
  posix::UniqueFd file{-1};
  std::uint64_t size = 0;
};

}  // namespace zek::update_component

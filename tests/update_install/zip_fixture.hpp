#pragma once
// ZIP archives made with libzip for the tests.

#include <string>
#include <vector>

namespace zek::testing {

// Names with "/" at the end are folders; a link target makes the entry a symbolic link.
struct ZipEntry {
  std::string name;
  std::string content;
  std::string link_target;
};

// The archive's bytes, entries stored uncompressed in the order given.
std::string make_zip(const std::vector<ZipEntry>& entries);

}  // namespace zek::testing

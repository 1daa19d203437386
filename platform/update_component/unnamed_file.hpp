#pragma once
// Files without a name, for a package while it downloads: no other program can open one, and it
// is gone once its descriptor is closed, whatever ended the download.

#include <expected>
#include <filesystem>

#include "platform/posix/file_descriptor.hpp"

namespace zek::update_component {

// A new file without a name in the folder, open for reading and writing, mode 0600: O_TMPFILE,
// or where the file system refuses that, create_unlinked_file. The error is an errno value.
std::expected<posix::UniqueFd, int> create_unnamed_file(const std::filesystem::path& folder);

// A file created exclusively under a random name in the folder, mode 0600, and unlinked at once.
// Unlike an O_TMPFILE file, it can never be given a name again.
std::expected<posix::UniqueFd, int> create_unlinked_file(const std::filesystem::path& folder);

}  // namespace zek::update_component

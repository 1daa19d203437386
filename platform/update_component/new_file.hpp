#pragma once
// Files that must not exist yet: created exclusively, never through a symbolic link, mode 0700.

#include <expected>
#include <filesystem>
#include <string>

#include "platform/posix/file_descriptor.hpp"

namespace zek::update_component {

// The new file, open for writing; the error is an errno value.
std::expected<posix::UniqueFd, int> create_new_file(const std::filesystem::path& path);

// Creates the file and copies into it the bytes of the open file `source`, from its start; gives
// the OS error text. A file that could not be written whole is removed again.
std::expected<void, std::string> copy_to_new_file(const std::filesystem::path& path, int source);

// Gives the open file `source` the path as a new name, mode 0700, without copying where the
// kernel allows it: a hard link of the descriptor, which also names an O_TMPFILE file. Elsewhere
// (another file system, a file whose last name is gone) it is copied as copy_to_new_file does.
// What is at the path already is neither replaced nor followed.
std::expected<void, std::string> name_new_file(const std::filesystem::path& path, int source);

}  // namespace zek::update_component

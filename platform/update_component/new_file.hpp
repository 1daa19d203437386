#pragma once
// Files that must not exist yet: created exclusively, never through a symbolic link, mode 0700.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "platform/posix/file_descriptor.hpp"

namespace zek::update_component {

// The new file, open for writing; the error is an errno value.
std::expected<posix::UniqueFd, int> create_new_file(const std::filesystem::path& path);

// Creates the file and writes the bytes; gives the OS error text. A file that could not be
// written whole is removed again.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace zek::update_component

#pragma once
// The file-system steps of the mode configuration. Errors are the texts pages receive.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zek::shell {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Creates the folder and every missing parent; an existing folder and an empty path succeed.
std::expected<void, std::string> create_folder_with_parents(const std::filesystem::path& path);

// Replaces the file with the bytes through a temporary file in the same folder, flushed to disk
// and renamed over it, so that a failed write leaves the old file as it was.
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zek::shell

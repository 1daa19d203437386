#pragma once
// The file-system steps of the mode configuration. Errors are the texts pages receive.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zek::shell {

// The content of a regular file of at most max_bytes (a symbolic link to one reads as that file),
// or nothing: when it cannot be opened or read, is no regular file (a FIFO, a device, a folder)
// or is larger. Opening never waits for a writer.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// Creates the folder and every missing parent; an existing folder and an empty path succeed.
std::expected<void, std::string> create_folder_with_parents(const std::filesystem::path& path);

// Replaces the file with the bytes through a temporary file in the same folder, flushed to disk
// and renamed over it, so that a failed write leaves the old file as it was. The temporary file
// has the replaced file's mode from its creation on. A symbolic link stays a link: the file at the
// end of its links is written, and created when it does not exist. Temporary files that killed
// writers left beside it (no writer holds their lock) are removed.
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zek::shell

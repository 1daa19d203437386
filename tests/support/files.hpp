#pragma once
// Whole files in and out, for tests that set a file up or look at what was written.

#include <filesystem>
#include <string>
#include <string_view>

namespace zek::testing {

// The file's bytes; "" when it cannot be read, as a file still to be written.
std::string file_text(const std::filesystem::path& path);
// Replaces the file's contents; false when they could not all be written.
bool write_file_text(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zek::testing

#pragma once
// Whole files in and out, for tests that set a file up or look at what was written, and the
// whole lines of a text another process is writing.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zek::testing {

// The file's bytes; "" when it cannot be read, as a file still to be written.
std::string file_text(const std::filesystem::path& path);
// Replaces the file's contents; false when they could not all be written.
bool write_file_text(const std::filesystem::path& path, std::string_view bytes);

// The names of the folder's entries.
std::set<std::string> names_in(const std::filesystem::path& folder);

// The lines that end in a newline, without it: a writer may be halfway through the last one.
std::vector<std::string> whole_lines(const std::string& text);

}  // namespace zek::testing

/*
 * Reads, writes and lists files through the standard library in binary mode, so bytes such as
 * "\r\n" pass through unchanged, and splits a text into complete lines.
 */
#include "tests/support/files.hpp"

#include <fstream>
#include <iterator>

namespace zek::testing {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open yields an empty iterator range, which gives "".
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file_text(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flushed stream's state covers failures to open, to write and to flush.
  return static_cast<bool>(out.flush());
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  // directory_iterator throws filesystem_error when the folder cannot be opened.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::vector<std::string> whole_lines(const std::string& text) {
  std::vector<std::string> lines;
  // Only text up to the last newline is split: "a\nb" gives {"a"}, "a\n\n" gives {"a", ""} and ""
  // gives {}.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

}  // namespace zek::testing

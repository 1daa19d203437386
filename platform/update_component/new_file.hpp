#pragma once
// Files that must not exist yet: created exclusively, never through a symbolic link, mode 0700.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace zek::update_component {

// An open new file; dropping it closes it. Errors are errno values.
class NewFile {
 public:
  static std::expected<NewFile, int> create(const std::filesystem::path& path);
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&&) = delete;
  ~NewFile();

  std::expected<void, int> write(std::span<const std::uint8_t> bytes);
  // Reports the write errors that some file systems give only now (NFS, full disks).
  std::expected<void, int> close();

 private:
  explicit NewFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Creates the file and writes the bytes; gives the OS error text. A file that could not be
// written whole is removed again.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace zek::update_component

#pragma once
// A file's bytes mapped read-only, for checks that need the whole of a large file at once.

#include <cstdint>
#include <expected>
#include <span>

namespace zek::update_component {

class FileMapping {
 public:
  // The first `size` bytes of the open file; an empty file needs no mapping. The error is an
  // errno value.
  static std::expected<FileMapping, int> map(int fd, std::size_t size);
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&&) = delete;
  ~FileMapping();

  std::span<const std::uint8_t> bytes() const { return {start_, size_}; }

 private:
  FileMapping(const std::uint8_t* start, std::size_t size) : start_(start), size_(size) {}
  const std::uint8_t* start_;
  std::size_t size_;
};

}  // namespace zek::update_component

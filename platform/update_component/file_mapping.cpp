/*
 * Maps the leading part of an open file read-only into memory, with ownership of the mapping
 * moving between objects and ending in one unmap.
 */
#include "platform/update_component/file_mapping.hpp"

#include <sys/mman.h>

#include <cerrno>
#include <utility>

namespace zek::update_component {

std::expected<FileMapping, int> FileMapping::map(int fd, std::size_t size) {
  // mmap rejects a length of 0, so an empty file gets a null, empty span and the destructor skips
  // it.
  if (size == 0) return FileMapping(nullptr, 0);
  void* start = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (start == MAP_FAILED) return std::unexpected(errno);
  // Read once from start to end.
  ::madvise(start, size, MADV_SEQUENTIAL);
  return FileMapping(static_cast<const std::uint8_t*>(start), size);
}

// The source is left null, so only the new object unmaps.
FileMapping::FileMapping(FileMapping&& other) noexcept
    : start_(std::exchange(other.start_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileMapping::~FileMapping() {
  if (start_) ::munmap(const_cast<std::uint8_t*>(start_), size_);
}

}  // namespace zek::update_component

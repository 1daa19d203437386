/*
 * Owns a descriptor that is closed once, by the destructor or earlier by close, and writes a
 * buffer in a loop until every byte has been taken.
 */
#include "platform/posix/file_descriptor.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error/os_error.hpp"

namespace zek::posix {

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

// The descriptor is cleared before closing, so the destructor never closes it a second time, even
// when this close fails.
int UniqueFd::close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

std::expected<void, std::string> write_all(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error::text(errno));
    }
    if (written == 0) return std::unexpected(std::string("failed to write whole buffer"));
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace zek::posix

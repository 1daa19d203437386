#include "platform/update_component/new_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error/os_error.hpp"

namespace zek::update_component {

std::expected<NewFile, int> NewFile::create(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) return std::unexpected(errno);
  return NewFile(fd);
}

NewFile::NewFile(NewFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

NewFile::~NewFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, int> NewFile::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, int> NewFile::close() {
  if (::close(std::exchange(fd_, -1)) != 0) return std::unexpected(errno);
  return {};
}

std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::span<const std::uint8_t> bytes) {
  auto file = NewFile::create(path);
  if (!file) return std::unexpected(os_error::text(file.error()));
  auto written = file->write(bytes);
  if (written) written = file->close();
  if (!written) {
    ::unlink(path.c_str());
    return std::unexpected(os_error::text(written.error()));
  }
  return {};
}

}  // namespace zek::update_component

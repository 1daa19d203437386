#include "platform/update_component/new_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error/os_error.hpp"

namespace zek::update_component {

std::expected<posix::UniqueFd, int> create_new_file(const std::filesystem::path& path) {
  posix::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!fd) return std::unexpected(errno);
  return fd;
}

std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::span<const std::uint8_t> bytes) {
  auto file = create_new_file(path);
  if (!file) return std::unexpected(os_error::text(file.error()));
  auto written = posix::write_all(file->get(), std::as_bytes(bytes));
  if (written)
    if (int error = file->close()) written = std::unexpected(os_error::text(error));
  if (!written) {
    ::unlink(path.c_str());
    return written;
  }
  return {};
}

}  // namespace zek::update_component

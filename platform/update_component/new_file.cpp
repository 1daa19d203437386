/*
 * Creates files that must not exist yet. It can also give an already open file a name, either by
 * hard-linking through its descriptor or by copying its bytes into a newly created file. The copy
 * reads with pread from offset zero, so it neither depends on nor moves the source's file
 * position.
 */
#include "platform/update_component/new_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/os_error/os_error.hpp"

namespace zek::update_component {
namespace {

// Every byte of the source from its start to its end, written to the destination.
std::expected<void, std::string> copy_bytes(int source, int destination) {
  // A 1 MiB buffer, reused for every read.
  std::vector<std::byte> buffer(1 << 20);
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(source, buffer.data(), buffer.size(), offset);
    if (got < 0) {
      // An interrupted read is retried at the same offset.
      if (errno == EINTR) continue;
      return std::unexpected(os_error::text(errno));
    }
    // A source of zero bytes gives an empty new file.
    if (got == 0) return {};
    if (auto written = posix::write_all(destination, std::span(buffer).first(static_cast<std::size_t>(got)));
        !written)
      return written;
    offset += got;
  }
}

}  // namespace

std::expected<posix::UniqueFd, int> create_new_file(const std::filesystem::path& path) {
  // O_EXCL fails with EEXIST for anything at the path, a dangling symbolic link included; the mode
  // is still reduced by the process umask.
  posix::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!fd) return std::unexpected(errno);
  return fd;
}

std::expected<void, std::string> copy_to_new_file(const std::filesystem::path& path, int source) {
  auto file = create_new_file(path);
  if (!file) return std::unexpected(os_error::text(file.error()));
  auto written = copy_bytes(source, file->get());
  if (written)
    if (int error = file->close()) written = std::unexpected(os_error::text(error));
  if (!written) {
    ::unlink(path.c_str());
    return written;
  }
  return {};
}

std::expected<void, std::string> name_new_file(const std::filesystem::path& path, int source) {
  // linkat never replaces an existing name and never follows a link at the new one.
  const std::string descriptor = "/proc/self/fd/" + std::to_string(source);
  // fchmod runs first so the linked name gets mode 0700; if either call fails, the copy path
  // creates its own file. The source's mode stays changed in that case.
  if (::fchmod(source, 0700) == 0 &&
      ::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return {};
  return copy_to_new_file(path, source);
}

}  // namespace zek::update_component

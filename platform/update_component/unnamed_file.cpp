/*
 * Creates nameless files for downloads: O_TMPFILE first, and where the file system or kernel
 * cannot do that, a file created under a random name and unlinked at once.
 */
#include "platform/update_component/unnamed_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/update_component/update_folder.hpp"

namespace zek::update_component {

std::expected<posix::UniqueFd, int> create_unnamed_file(const std::filesystem::path& folder) {
  posix::UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd) return fd;
  // EOPNOTSUPP: the file system has no O_TMPFILE; EISDIR: the kernel does not know the flag.
  if (errno == EOPNOTSUPP || errno == EISDIR) return create_unlinked_file(folder);
  // Any other errno, such as EACCES, is returned without trying the fallback.
  return std::unexpected(errno);
}

std::expected<posix::UniqueFd, int> create_unlinked_file(const std::filesystem::path& folder) {
  for (;;) {
    const auto path = folder / (".zek-package-" + random_name_suffix());
    posix::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
      // The random name was taken, so a new suffix is drawn; the loop has no retry limit.
      if (errno == EEXIST) continue;
      return std::unexpected(errno);
    }
    if (::unlink(path.c_str()) != 0) return std::unexpected(errno);
    return fd;
  }
}

}  // namespace zek::update_component

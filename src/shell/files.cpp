#include "src/shell/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <span>
#include <utility>

#include "platform/os_error/os_error.hpp"
#include "platform/posix/file_descriptor.hpp"

namespace zek::shell {
namespace {

using posix::UniqueFd;

std::unexpected<std::string> os_failure(int code) { return std::unexpected(os_error::text(code)); }

// What follows the file's name in a temporary file's name: ".tmp-PID-ATTEMPT".
constexpr std::string_view kTemporaryMark = ".tmp-";

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// 0 on success, else the error number.
int make_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  int error = errno;
  if (error == ENOENT) {
    std::filesystem::path parent = path.parent_path();
    if (!parent.empty() && parent != path) {
      if (int parent_error = make_folder(parent)) return parent_error;
      if (::mkdir(path.c_str(), 0777) == 0) return 0;
      error = errno;
    }
  }
  if (error == EEXIST && is_folder(path)) return 0;
  return error;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The mode of the file that a store replaces, or nothing when there is none.
std::optional<mode_t> replaced_file_mode(const std::filesystem::path& path) {
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
  return std::nullopt;
}

// A store's temporary file: written through `fd`, while `lock`, the same open file, holds the
// writer's lock until the store is done, also after `fd` is closed to learn how writing ended.
struct TemporaryFile {
  UniqueFd fd;
  UniqueFd lock;
  std::filesystem::path path;
};

// Takes the writer's lock on a file just created. A cleaner (remove_abandoned_temporaries) may
// have found it unlocked in the moment before and removed it, or hold it to remove it now: the
// file is this writer's only when it is locked and still bears its name.
bool lock_as_writer(int fd, const std::filesystem::path& temporary) {
  // Where the file system has no locks, no cleaner can lock the file either, and it stays.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
  struct stat locked {}, named {};
  return ::fstat(fd, &locked) == 0 && ::lstat(temporary.c_str(), &named) == 0 && same_file(locked, named);
}

// A new file beside the target, under a name no other file has, locked by this writer. It is
// created with the replaced file's mode, so that it is at no moment more open than that file.
std::expected<TemporaryFile, std::string> create_temporary_beside(const std::filesystem::path& path,
                                                                 std::optional<mode_t> old_mode) {
  const std::string stem = path.native() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-";
  // The permission bits, which the umask may narrow; a new file's are those of any new file.
  const mode_t mode = old_mode ? *old_mode & 0777 : 0666;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path temporary = stem + std::to_string(attempt);
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd) {
      if (errno == EEXIST) continue;
      return os_failure(errno);
    }
    if (!lock_as_writer(fd.get(), temporary)) continue;
    // Where the umask narrowed the mode (or the old one has bits beyond the permissions), the
    // replaced file's own follows, which is never more open than that file.
    if (struct stat made {}; old_mode && ::fstat(fd.get(), &made) == 0 && (made.st_mode & 07777) != *old_mode)
      ::fchmod(fd.get(), *old_mode);
    UniqueFd lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!lock) {
      int error = errno;
      ::unlink(temporary.c_str());
      return os_failure(error);
    }
    return TemporaryFile{std::move(fd), std::move(lock), std::move(temporary)};
  }
  return os_failure(EEXIST);
}

std::expected<void, std::string> fill_and_rename(TemporaryFile& temporary, const std::filesystem::path& path,
                                                 std::string_view bytes) {
  if (auto written = posix::write_all(temporary.fd.get(), std::as_bytes(std::span(bytes))); !written) return written;
  if (::fsync(temporary.fd.get()) != 0) return os_failure(errno);
  if (int error = temporary.fd.close()) return os_failure(error);
  if (::rename(temporary.path.c_str(), path.c_str()) != 0) return os_failure(errno);
  return {};
}

// Where a store writes: the path itself, or the end of its chain of symbolic links, each target
// taken as the link names it (a relative one from the link's folder), whether it exists or not.
std::expected<std::filesystem::path, int> final_link_target(std::filesystem::path path) {
  // The kernel follows at most 40 links in one lookup.
  for (int followed = 0; followed <= 40; ++followed) {
    std::error_code error;
    // A path that cannot be looked at is written as it is; the write then reports why it failed.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return std::unexpected(error.value());
    path = path.parent_path() / target;  // an absolute target replaces the whole path
  }
  return std::unexpected(ELOOP);
}

// Whether the name is one of a temporary file of the file (prefix: the file's name and the
// mark): the mark, the writer's pid, "-" and the attempt. Older versions of the client name their
// files alike, so their leftovers are recognised too.
bool is_temporary_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  pid_t pid = 0;
  auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), pid);
  std::string_view attempt(end, name.data() + name.size());
  if (failed != std::errc{} || pid <= 0 || !attempt.starts_with('-')) return false;
  attempt.remove_prefix(1);
  return !attempt.empty() && std::ranges::all_of(attempt, [](char c) { return c >= '0' && c <= '9'; });
}

// Opens a leftover to lock it: for writing where it may be, since NFS gives an exclusive lock only
// on a file open for writing, else for reading.
UniqueFd open_leftover(const std::filesystem::path& leftover) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd fd(::open(leftover.c_str(), O_RDWR | kFlags));
  if (fd) return fd;
  return UniqueFd(::open(leftover.c_str(), O_RDONLY | kFlags));
}

// Removes the leftover when no writer holds its lock, and it is still the file that was locked.
void remove_if_abandoned(const std::filesystem::path& leftover) {
  // Only a regular file can be a writer's; anything else of that name is not ours to open or remove.
  struct stat named {}, locked {};
  if (::lstat(leftover.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return;
  UniqueFd fd = open_leftover(leftover);
  if (!fd || ::fstat(fd.get(), &locked) != 0 || !same_file(named, locked)) return;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
  // Between the look and the lock, the name may have gone to a new writer's file.
  if (::lstat(leftover.c_str(), &named) == 0 && same_file(named, locked)) ::unlink(leftover.c_str());
}

// A store killed between creating its temporary file and renaming it leaves the file behind. Its
// writer holds a lock on the file while it runs, and the kernel drops the lock when the writer
// ends, wherever it ran (another PID namespace, another host of a network home): a leftover that
// this store can lock has no writer any more. Best effort: a leftover that stays costs only its
// space.
void remove_abandoned_temporaries(const std::filesystem::path& path) {
  const std::string prefix = path.filename().native() + std::string(kTemporaryMark);
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder_of(path), error), end; !error && entry != end;
       entry.increment(error))
    if (is_temporary_name(entry->path().filename().native(), prefix)) remove_if_abandoned(entry->path());
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Opened without waiting: a FIFO would otherwise hold the open until a writer comes, and a
  // terminal named here must not become the process's controlling terminal.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return std::nullopt;
  // One byte more than the bound shows a file that has grown since (or a file, such as those of
  // /proc, whose size reads as 0).
  std::string content(max_bytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < content.size()) {
    ssize_t got = ::read(fd.get(), content.data() + filled, content.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > max_bytes) return std::nullopt;
  content.resize(filled);
  return content;
}

std::expected<void, std::string> create_folder_with_parents(const std::filesystem::path& path) {
  if (path.empty()) return {};
  if (int error = make_folder(path)) return os_failure(error);
  return {};
}

std::expected<void, std::string> replace_file(const std::filesystem::path& given, std::string_view bytes) {
  // A symbolic link (a configuration kept with the user's dotfiles, say) stays a link: the file
  // it points to is the one replaced, or created.
  auto path = final_link_target(given);
  if (!path) return os_failure(path.error());
  // A link to "folder/" names no file to write.
  if (!path->has_filename()) return os_failure(EISDIR);
  remove_abandoned_temporaries(*path);
  auto temporary = create_temporary_beside(*path, replaced_file_mode(*path));
  if (!temporary) return std::unexpected(std::move(temporary.error()));
  // Still under the writer's lock: a failed store removes its own file and nothing else.
  auto replaced = fill_and_rename(*temporary, *path, bytes);
  if (!replaced) {
    ::unlink(temporary->path.c_str());
    return replaced;
  }
  // The rename is only durable once the folder's entry is on disk. The file has been replaced by
  // now, so a folder that cannot be synced (some file systems refuse) is not a failure.
  if (UniqueFd folder(::open(folder_of(*path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder)
    ::fsync(folder.get());
  return {};
}

}  // namespace zek::shell

#include "src/shell/files.hpp"

#include <fcntl.h>
#include <signal.h>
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

// A new file beside the target, under a name no other file has.
std::expected<std::pair<UniqueFd, std::filesystem::path>, std::string> create_temporary_beside(
    const std::filesystem::path& path) {
  const std::string stem = path.native() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-";
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path temporary = stem + std::to_string(attempt);
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd) return std::pair{std::move(fd), std::move(temporary)};
    if (errno != EEXIST || attempt == 99) return os_failure(errno);
  }
}

std::expected<void, std::string> fill_and_rename(UniqueFd fd, const std::filesystem::path& temporary,
                                                 const std::filesystem::path& path, std::string_view bytes) {
  // A replaced file keeps the permissions it had.
  if (struct stat old {}; ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    ::fchmod(fd.get(), old.st_mode & 07777);
  if (auto written = posix::write_all(fd.get(), std::as_bytes(std::span(bytes))); !written) return written;
  if (::fsync(fd.get()) != 0) return os_failure(errno);
  if (int error = fd.close()) return os_failure(error);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return os_failure(errno);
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

// The writer's pid in the name of a temporary file (prefix: the file's name and the mark), or
// nothing for any other name.
std::optional<pid_t> temporary_file_writer(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  pid_t pid = 0;
  auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), pid);
  std::string_view attempt(end, name.data() + name.size());
  // pid 0 and negative numbers would address process groups in kill().
  if (failed != std::errc{} || pid <= 0 || !attempt.starts_with('-')) return std::nullopt;
  attempt.remove_prefix(1);
  if (attempt.empty() || !std::ranges::all_of(attempt, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return pid;
}

bool process_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// A store killed between creating its temporary file and renaming it leaves the file behind. The
// next store removes those of writers that have ended; a live writer's file is still being
// written. Best effort: a leftover that stays costs only its space.
void remove_abandoned_temporaries(const std::filesystem::path& path) {
  const std::string prefix = path.filename().native() + std::string(kTemporaryMark);
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder_of(path), error), end; !error && entry != end;
       entry.increment(error)) {
    auto writer = temporary_file_writer(entry->path().filename().native(), prefix);
    if (!writer || process_runs(*writer)) continue;
    // Only a regular file can be a writer's; anything else of that name is not ours to remove.
    if (struct stat info {}; ::lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
      ::unlink(entry->path().c_str());
  }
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
  auto created = create_temporary_beside(*path);
  if (!created) return std::unexpected(std::move(created.error()));
  auto& [fd, temporary] = *created;
  auto replaced = fill_and_rename(std::move(fd), temporary, *path, bytes);
  if (!replaced) {
    ::unlink(temporary.c_str());
    return replaced;
  }
  // The rename is only durable once the folder's entry is on disk. The file has been replaced by
  // now, so a folder that cannot be synced (some file systems refuse) is not a failure.
  if (UniqueFd folder(::open(folder_of(*path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder)
    ::fsync(folder.get());
  return {};
}

}  // namespace zek::shell

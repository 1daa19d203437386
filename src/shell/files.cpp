#include "src/shell/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error/os_error.hpp"

namespace zek::shell {
namespace {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now and reports the error, which a delayed write may only show here.
  int close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

 private:
  int fd_;
};

std::unexpected<std::string> os_failure(int code) { return std::unexpected(os_error::text(code)); }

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

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    if (written == 0) return std::unexpected(std::string("failed to write whole buffer"));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// A new file beside the target, under a name no other file has.
std::expected<std::pair<UniqueFd, std::filesystem::path>, std::string> create_temporary_beside(
    const std::filesystem::path& path) {
  const std::string stem = path.native() + ".tmp-" + std::to_string(::getpid()) + "-";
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
  if (auto written = write_all(fd.get(), bytes); !written) return written;
  if (::fsync(fd.get()) != 0) return os_failure(errno);
  if (int error = fd.close()) return os_failure(error);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return os_failure(errno);
  return {};
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

std::expected<void, std::string> create_folder_with_parents(const std::filesystem::path& path) {
  if (path.empty()) return {};
  if (int error = make_folder(path)) return os_failure(error);
  return {};
}

std::expected<void, std::string> replace_file(const std::filesystem::path& given, std::string_view bytes) {
  // A symbolic link (a configuration kept with the user's dotfiles, say) stays a link: the file it
  // points to is the one replaced.
  std::error_code ignored;
  const std::filesystem::path path =
      std::filesystem::is_symlink(given, ignored) ? std::filesystem::weakly_canonical(given, ignored) : given;
  if (path.empty()) return os_failure(ELOOP);
  auto created = create_temporary_beside(path);
  if (!created) return std::unexpected(std::move(created.error()));
  auto& [fd, temporary] = *created;
  auto replaced = fill_and_rename(std::move(fd), temporary, path, bytes);
  if (!replaced) {
    ::unlink(temporary.c_str());
    return replaced;
  }
  // The rename is only durable once the folder's entry is on disk. The file has been replaced by
  // now, so a folder that cannot be synced (some file systems refuse) is not a failure.
  std::filesystem::path folder = path.parent_path();
  if (UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir)
    ::fsync(dir.get());
  return {};
}

}  // namespace zek::shell

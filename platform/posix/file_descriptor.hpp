#pragma once
// An owned file descriptor, and writing a whole buffer to one.

#include <cstddef>
#include <expected>
#include <span>
#include <string>

namespace zek::posix {

// Closes the descriptor when dropped; -1 owns nothing.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept;
  UniqueFd& operator=(UniqueFd&&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now and gives 0 or the error number: some file systems (NFS, a full disk) report a
  // failed write only here.
  int close();

 private:
  int fd_;
};

// Writes every byte, again after an interrupted call. The error is the OS error text, or "failed
// to write whole buffer" when a write takes nothing.
std::expected<void, std::string> write_all(int fd, std::span<const std::byte> bytes);

}  // namespace zek::posix

/*
 * Supplies the parts of an installation's private folder: the parent, from TMPDIR or /tmp; random
 * six-character suffixes; and the creation itself. create_update_folder draws suffixes from
 * random_name_suffix unless given another source, and draws again while the name exists.
 */
#include "platform/update_component/update_folder.hpp"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "platform/os_error/os_error.hpp"

namespace zek::update_component {

std::filesystem::path temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && *tmpdir ? std::filesystem::path(tmpdir) : std::filesystem::path("/tmp");
}

std::string random_name_suffix() {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Bytes of 248 and above are dropped so that every character is equally likely (248 = 4 * 62).
  constexpr unsigned kUnbiasedLimit = 256 - 256 % kAlphabet.size();
  std::string suffix;
  while (suffix.size() < 6) {
    unsigned char bytes[16];
    // getrandom may return fewer than 16 bytes; only those got are used, and the outer loop asks
    // again until six characters are kept.
    ssize_t got = getrandom(bytes, sizeof bytes, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the kernel's random source failed: " + os_error::text(errno));
    }
    for (ssize_t i = 0; i < got && suffix.size() < 6; ++i)
      if (bytes[i] < kUnbiasedLimit) suffix += kAlphabet[bytes[i] % kAlphabet.size()];
  }
  return suffix;
}

std::expected<std::filesystem::path, std::string> create_update_folder(
    const std::filesystem::path& parent, std::string_view product_name, std::string_view version,
    const std::function<std::string()>& draw_suffix) {
  // For example "zek" and "1.2.0" give "zek-1.2.0-updater-", followed by the six drawn characters.
  const std::string stem = std::string(product_name) + "-" + std::string(version) + "-updater-";
  for (;;) {
    std::filesystem::path folder = parent / (stem + draw_suffix());
    // The mode 0700 is further narrowed by the umask; EEXIST leads to a new draw.
    if (mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) return std::unexpected(os_error::text(errno));
  }
}

}  // namespace zek::update_component

/*
 * Makes this run's bridge key from operating system randomness and compares a received key against
 * it.
 */
#include "platform/window_shell/bridge_key.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace zek::window_shell {

std::string make_bridge_key() {
  std::uint8_t bytes[32];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    // getrandom may fill fewer bytes than asked or be interrupted, so the loop resumes at `filled`
    // until all 32 are set; any other error throws.
    ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (std::uint8_t byte : bytes) {
    key += kHex[byte >> 4];
    key += kHex[byte & 0xf];
  }
  return key;
}

bool bridge_keys_match(std::string_view expected, std::string_view received) {
  // A length mismatch starts the difference at 1, and past its end a short key reads as zero
  // bytes, so "ab" against "a" fails without the loop stopping early.
  unsigned difference = expected.size() == received.size() ? 0 : 1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    unsigned char theirs = i < received.size() ? static_cast<unsigned char>(received[i]) : 0;
    difference |= static_cast<unsigned char>(expected[i]) ^ theirs;
  }
  return difference == 0;
}

}  // namespace zek::window_shell

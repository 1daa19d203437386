#pragma once
// This run's bridge key: 32 random bytes from the operating system, as 64 lower-case hex digits.

#include <string>
#include <string_view>

namespace zek::window_shell {

std::string make_bridge_key();

// Compares in time that depends only on the expected key's length, so that a page cannot find
// the key byte by byte from how long a refusal takes.
bool bridge_keys_match(std::string_view expected, std::string_view received);

}  // namespace zek::window_shell

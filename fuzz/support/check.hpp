// What every fuzz target does when a property fails: say which and with what, then abort, so
// that libFuzzer (or the seed driver) keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zek::fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void require(bool holds, const char* what, std::string_view detail = {}) {
  if (!holds) fail(what, detail);
}

}  // namespace zek::fuzz

#pragma once
// Bodies in the codings that servers and the program's own build use, for tests that feed a
// decoder: one whole Brotli stream, one whole gzip member.

#include <string>
#include <string_view>

namespace zek::testing {

std::string brotli_compressed(std::string_view data);
std::string gzip_compressed(std::string_view data);

}  // namespace zek::testing

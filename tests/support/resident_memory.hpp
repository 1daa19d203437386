#pragma once
// This process's resident memory as the kernel counts it, for bounds in tests and figures in
// benchmarks.

#include <fstream>
#include <stdexcept>
#include <string>

namespace zek::testing {

// What the allocator of a sanitizer build keeps resident beyond the program's own use, in KiB:
// AddressSanitizer holds freed blocks aside (256 MiB by default) to catch their later use.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kFreedMemoryHeldKib = 256 * 1024;
#else
inline constexpr long kFreedMemoryHeldKib = 0;
#endif

// A field of /proc/self/status in KiB: "VmRSS" (resident now), "VmHWM" (the peak since the start
// or the last reset_peak_resident), "RssFile" (of it, pages mapped from files).
inline long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  throw std::runtime_error("no " + field + " in /proc/self/status");
}

// Makes the peak the resident memory of now.
inline void reset_peak_resident() {
  std::ofstream clear_refs("/proc/self/clear_refs");
  if (!(clear_refs << "5" << std::flush)) throw std::runtime_error("the peak resident memory cannot be reset");
}

}  // namespace zek::testing

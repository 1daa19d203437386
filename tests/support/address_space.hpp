#pragma once
// Bounds the process's address space to what it has mapped now and some room, so that what
// would take more fails at once. For child processes that end with the test's work.

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace zek::testing {

inline void limit_address_space(rlim_t room) {
  std::ifstream statm("/proc/self/statm");
  rlim_t mapped_pages = 0;
  statm >> mapped_pages;
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = mapped_pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
  setrlimit(RLIMIT_AS, &limit);
}

}  // namespace zek::testing

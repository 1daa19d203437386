#pragma once
// Bounds how many threads the process may start, so that starting more fails at once, as under a
// process or cgroup limit. For child processes that end with the test's work.

#include <sys/resource.h>
#include <unistd.h>

namespace zek::testing {

// Leaves room for `others` threads besides the calling one. The limit counts every thread of the
// user and does not hold for root, so as root the process first becomes a user of its own that
// nothing else runs as; any other user may be running threads elsewhere, which makes only a
// limit of none exact. False when the limit could not be set.
inline bool limit_threads(rlim_t others) {
  if (geteuid() == 0 && setuid(static_cast<uid_t>(0x40000000u + static_cast<unsigned>(getpid()))) != 0) return false;
  rlimit limit{};
  if (getrlimit(RLIMIT_NPROC, &limit) != 0) return false;
  limit.rlim_cur = others + 1;
  return setrlimit(RLIMIT_NPROC, &limit) == 0;
}

// The limit back at its hard bound, for what runs at exit (a leak checker starts a thread).
inline void lift_thread_limit() {
  rlimit limit{};
  getrlimit(RLIMIT_NPROC, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NPROC, &limit);
}

}  // namespace zek::testing

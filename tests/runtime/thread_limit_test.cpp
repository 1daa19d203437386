// The run time under a thread limit, in a process of its own: it goes on with the workers it could
// start, and stops with a report and 101 when it could start none; it never hangs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/support/process.hpp"

namespace zek::runtime {
namespace {

using namespace std::chrono_literals;

testing::Finished run_probe(int other_threads) {
  return testing::run({ZEK_THREAD_LIMIT_PROBE, std::to_string(other_threads)}, {}, 20s);
}

TEST(ThreadLimit, ThePoolGoesOnWithTheWorkersItCouldStart) {
  // Only root can become a user with no other threads, which makes the limit exact.
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a user of its own";
  for (int other_threads : {1, 2}) {
    const auto probe = run_probe(other_threads);
    ASSERT_FALSE(probe.timed_out) << other_threads;
    EXPECT_EQ(probe.status.code, 0) << other_threads << "\n" << probe.err;
    EXPECT_EQ(probe.out, "ran " + std::to_string(100 + std::min(other_threads, 2)) + "\n") << other_threads;
    EXPECT_EQ(probe.err, "") << other_threads;
  }
}

TEST(ThreadLimit, WithoutAnyWorkerTheProcessStopsWithAReportAnd101) {
  const auto probe = run_probe(0);
  ASSERT_FALSE(probe.timed_out);
  EXPECT_EQ(probe.status.code, 101) << probe.err;
  EXPECT_TRUE(probe.err.starts_with("thread 'main' panicked at ")) << probe.err;
  EXPECT_NE(probe.err.find("thread_limit_probe.cpp:"), std::string::npos) << probe.err;
  EXPECT_TRUE(probe.err.ends_with(":\nfailed to spawn thread: Resource temporarily unavailable (os error 11)\n"))
      << probe.err;
  EXPECT_EQ(probe.out, "");
}

}  // namespace
}  // namespace zek::runtime

// Starts the run time under a thread limit of its own: argv[1] is how many threads the process
// may start besides its main thread. Runs two tasks that can only end when two workers run them
// at once (one such task when only one thread is allowed), and a hundred more; prints how many
// ran.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.hpp"
#include "tests/support/thread_limit.hpp"

int main(int argc, char** argv) {
  if (argc != 2 || !zek::testing::limit_threads(std::stoul(argv[1]))) {
    std::perror("thread_limit_probe OTHER-THREADS");
    return 2;
  }
  zek::runtime::name_thread_for_reports("main");
  std::atomic<int> arrived = 0;
  const int together = std::stoul(argv[1]) >= 2 ? 2 : 1;
  std::vector<zek::runtime::JoinHandle> tasks;
  for (int i = 0; i < together; ++i)
    tasks.push_back(zek::runtime::spawn([&] {
      ++arrived;
      while (arrived < together) std::this_thread::yield();
    }));
  std::atomic<int> ran = 0;
  for (int i = 0; i < 100; ++i) tasks.push_back(zek::runtime::spawn([&] { ++ran; }));
  for (auto& task : tasks) task.join();
  zek::testing::lift_thread_limit();
  std::printf("ran %d\n", ran + together);
  return 0;
}

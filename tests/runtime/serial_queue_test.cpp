// Queues of jobs that take turns: order of places, one job at a time, turns handed on to later
// work, abandoned places, failing jobs, and waiting jobs that hold no worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.hpp"
#include "platform/runtime/serial_queue.hpp"

namespace zek::runtime {
namespace {

// What the jobs of one test saw: the order they ran in and how many ran at once. Jobs hold it
// by shared_ptr: a worker may still be inside leave() when the test has seen the last job end.
class Recorder {
 public:
  void enter(int job) {
    std::lock_guard guard(lock_);
    order_.push_back(job);
    most_at_once_ = std::max(most_at_once_, ++running_);
  }
  void leave() {
    {
      std::lock_guard guard(lock_);
      --running_;
      ++finished_;
    }
    changed_.notify_all();
  }
  void wait_for(int finished) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return finished_ >= finished; });
  }
  std::vector<int> order() {
    std::lock_guard guard(lock_);
    return order_;
  }
  int most_at_once() {
    std::lock_guard guard(lock_);
    return most_at_once_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int> order_;
  int running_ = 0;
  int most_at_once_ = 0;
  int finished_ = 0;
};

std::vector<int> zero_to(int count) {
  std::vector<int> numbers(count);
  for (int i = 0; i < count; ++i) numbers[i] = i;
  return numbers;
}

TEST(SerialQueue, JobsRunOneAtATimeInTheOrderOfTheirPlacesWhoeverFillsThemWhen) {
  constexpr int kJobs = 24;
  SerialQueue queue;
  auto seen = std::make_shared<Recorder>();
  std::vector<SerialQueue::Place> places;
  for (int i = 0; i < kJobs; ++i) places.push_back(queue.reserve());
  // Filled last place first, each from a thread of its own.
  std::vector<std::thread> fillers;
  for (int i = kJobs - 1; i >= 0; --i)
    fillers.emplace_back([seen, i, place = std::move(places[i])]() mutable {
      std::move(place).fill([seen, i](SerialQueue::Turn) {
        seen->enter(i);
        std::this_thread::yield();
        seen->leave();
      });
    });
  for (auto& filler : fillers) filler.join();
  seen->wait_for(kJobs);
  EXPECT_EQ(seen->order(), zero_to(kJobs));
  EXPECT_EQ(seen->most_at_once(), 1);
}

TEST(SerialQueue, AJobCanHandItsTurnToLaterWorkAndWaitingJobsHoldNoWorker) {
  SerialQueue queue;
  auto seen = std::make_shared<Recorder>();
  std::promise<SerialQueue::Turn> handed_on;
  queue.push([seen, &handed_on](SerialQueue::Turn turn) {
    seen->enter(0);
    seen->leave();
    handed_on.set_value(std::move(turn));  // the job ends; its turn lives on
  });
  SerialQueue::Turn held = handed_on.get_future().get();
  for (int i = 1; i <= 40; ++i)
    queue.push([seen, i](SerialQueue::Turn) {
      seen->enter(i);
      seen->leave();
    });

  // Every worker is still free for other tasks: as many tasks as there could be workers, each
  // waiting for all the others, finish only if none of the queued jobs sits on a worker.
  const int workers = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  std::atomic<int> arrived = 0;
  std::vector<JoinHandle> others;
  for (int i = 0; i < workers; ++i)
    others.push_back(spawn([&] {
      ++arrived;
      while (arrived < workers) std::this_thread::yield();
    }));
  for (auto& other : others) other.join();
  EXPECT_EQ(seen->order(), std::vector<int>{0}) << "the queue waits for the handed-on turn";

  { SerialQueue::Turn ended = std::move(held); }
  seen->wait_for(41);
  EXPECT_EQ(seen->order(), zero_to(41));
  EXPECT_EQ(seen->most_at_once(), 1);
}

TEST(SerialQueue, AnAbandonedPlaceIsSkippedAndAFailingJobEndsItsTurn) {
  SerialQueue queue;
  auto seen = std::make_shared<Recorder>();
  auto first = queue.reserve();
  { auto abandoned = queue.reserve(); }
  auto third = queue.reserve();
  std::move(third).fill([seen](SerialQueue::Turn) {
    seen->enter(3);
    seen->leave();
  });
  // The run time reports the failure at the task's edge; the turn has ended by then.
  std::move(first).fill([seen](SerialQueue::Turn) {
    seen->enter(1);
    seen->leave();
    throw std::runtime_error("the job failed");
  });
  seen->wait_for(2);
  EXPECT_EQ(seen->order(), (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace zek::runtime

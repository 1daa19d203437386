#pragma once
// Jobs that take turns: one at a time, in the order of their places in line, each on a worker of
// the run time. A job that waits for its turn holds no worker, and a job may hand its turn on to
// the work that finishes it later (a continuation), so the next job starts only when that work
// lets go of the turn.

#include <functional>
#include <memory>
#include <source_location>

namespace zek::runtime {

class SerialQueue {
 public:
  struct State;

  // A running job's turn; the next job starts when it is destroyed. Move-only.
  class Turn {
   public:
    Turn(Turn&&) noexcept = default;
    Turn& operator=(Turn&&) noexcept;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn();

   private:
    explicit Turn(std::shared_ptr<State> state);
    void end();
    std::shared_ptr<State> state_;
    friend struct State;
  };

  using Job = std::move_only_function<void(Turn)>;

  // A reserved place in line, to be given its job later, from any thread. A place dropped
  // without a job is skipped. Move-only.
  class Place {
   public:
    Place(Place&&) noexcept = default;
    Place& operator=(Place&&) noexcept;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place();

    // The job runs once every place before this one has had its turn.
    void fill(Job job, std::source_location where = std::source_location::current()) &&;

   private:
    Place(std::shared_ptr<State> state, unsigned long long number);
    void abandon();
    std::shared_ptr<State> state_;
    unsigned long long number_ = 0;
    friend class SerialQueue;
  };

  SerialQueue();

  // The next place in line: places keep the order in which they were reserved.
  Place reserve();
  // Reserves a place and fills it at once.
  void push(Job job, std::source_location where = std::source_location::current());

 private:
  std::shared_ptr<State> state_;
};

}  // namespace zek::runtime

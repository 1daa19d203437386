/*
 * Keeps a line of numbered places under one lock. reserve appends a Reserved entry and hands out a
 * Place holding its number; fill or abandon settles that entry and calls start_next. start_next
 * pops settled entries off the front, drops abandoned ones, and spawns the first filled job with a
 * Turn that shares the state. Destroying or reassigning that Turn calls end_turn, which clears
 * turn_taken and starts the next settled place, so at most one job holds the turn.
 */
#include "platform/runtime/serial_queue.hpp"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/runtime/runtime.hpp"

namespace zek::runtime {

struct SerialQueue::State : std::enable_shared_from_this<State> {
  struct Entry {
    enum class Kind { Reserved, Filled, Abandoned } kind = Kind::Reserved;
    Job job;
    std::source_location where;
  };

  std::mutex lock;
  std::deque<Entry> line;                // line.front() is the place numbered `front_number`
  unsigned long long front_number = 0;
  bool turn_taken = false;               // a job, or the work it handed its turn to, is running

  // Numbers keep growing as the front is popped, so the index is the distance from front_number;
  // e.g. front_number 7 and number 9 give line[2]. An unsettled place stays in line, so its number
  // always has an entry.
  Entry& entry(unsigned long long number) { return line[static_cast<std::size_t>(number - front_number)]; }

  // Under lock: starts the first filled place when nobody holds the turn, skipping abandoned ones.
  void start_next(std::unique_lock<std::mutex>& guard) {
    // A Reserved front stops the loop even when later places are filled, so jobs run in the order
    // their places were reserved.
    while (!turn_taken && !line.empty() && line.front().kind != Entry::Kind::Reserved) {
      Entry front = std::move(line.front());
      line.pop_front();
      ++front_number;
      if (front.kind == Entry::Kind::Abandoned) continue;
      turn_taken = true;
      guard.unlock();
      spawn([state = shared_from_this(), job = std::move(front.job)]() mutable { job(Turn(state)); }, front.where);
      return;
    }
  }

  void settle(unsigned long long number, Entry::Kind kind, Job job, std::source_location where) {
    std::unique_lock guard(lock);
    Entry& place = entry(number);
    place.kind = kind;
    place.job = std::move(job);
    place.where = where;
    start_next(guard);
  }

  void end_turn() {
    std::unique_lock guard(lock);
    turn_taken = false;
    start_next(guard);
  }
};

// Turn.

SerialQueue::Turn::Turn(std::shared_ptr<State> state) : state_(std::move(state)) {}

SerialQueue::Turn& SerialQueue::Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    end();
    state_ = std::move(other.state_);
  }
  return *this;
}

SerialQueue::Turn::~Turn() { end(); }

void SerialQueue::Turn::end() {
  if (auto state = std::exchange(state_, nullptr)) state->end_turn();
}

// Place.

SerialQueue::Place::Place(std::shared_ptr<State> state, unsigned long long number)
    : state_(std::move(state)), number_(number) {}

SerialQueue::Place& SerialQueue::Place::operator=(Place&& other) noexcept {
  if (this != &other) {
    abandon();
    state_ = std::move(other.state_);
    number_ = other.number_;
  }
  return *this;
}

SerialQueue::Place::~Place() { abandon(); }

void SerialQueue::Place::abandon() {
  // A Place that was moved from or already filled has no state and does nothing here, so each
  // place is settled only once.
  if (auto state = std::exchange(state_, nullptr)) state->settle(number_, State::Entry::Kind::Abandoned, nullptr, {});
}

void SerialQueue::Place::fill(Job job, std::source_location where) && {
  auto state = std::exchange(state_, nullptr);
  state->settle(number_, State::Entry::Kind::Filled, std::move(job), where);
}

// SerialQueue.

SerialQueue::SerialQueue() : state_(std::make_shared<State>()) {}

SerialQueue::Place SerialQueue::reserve() {
  std::lock_guard guard(state_->lock);
  const unsigned long long number = state_->front_number + state_->line.size();
  state_->line.emplace_back();
  return Place(state_, number);
}

void SerialQueue::push(Job job, std::source_location where) { reserve().fill(std::move(job), where); }

}  // namespace zek::runtime

/*
 * Runs one libcurl multi handle on a detached thread. add() queues transfers under a mutex and
 * wakes the poll. Each turn moves queued transfers into active_, lets libcurl work, completes
 * finished transfers, ends those past their stall deadline, and then polls until libcurl's next
 * timeout or the nearest stall deadline. Only the loop thread touches active_, and end() ignores a
 * handle that is not in it.
 */
#include "platform/http/loop.hpp"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zek::http {
namespace {

using Clock = std::chrono::steady_clock;

class Loop {
 public:
  Loop() {
    // If this throws, the function-local static in shared_loop stays unset, so the next call tries
    // again.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl cannot start");
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("libcurl cannot make a multi handle");
    // Started last, once multi_ exists; the captured this stays valid because the loop is never
    // destroyed.
    std::thread([this] { run(); }).detach();
  }

  void add(std::unique_ptr<Transfer> transfer) {
    {
      std::lock_guard guard(lock_);
      incoming_.push_back(std::move(transfer));
    }
    // Called outside the lock; it cuts the current poll short so the new transfer is added this
    // turn instead of after the timeout.
    curl_multi_wakeup(multi_);
  }

 private:
  [[noreturn]] void run() {
    pthread_setname_np(pthread_self(), "zek-http");
    for (;;) {
      // New handles join before perform, so they begin in this same turn.
      take_incoming();
      int running = 0;
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued))
        if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
      end_stalled();
      curl_multi_poll(multi_, nullptr, 0, wait_ms(), nullptr);
    }
  }

  void take_incoming() {
    std::vector<std::unique_ptr<Transfer>> taken;
    {
      std::lock_guard guard(lock_);
      taken.swap(incoming_);
    }
    for (auto& transfer : taken) {
      // A handle the multi refuses completes as a builder error and never enters active_.
      if (curl_multi_add_handle(multi_, transfer->easy()) != CURLM_OK) {
        transfer->complete(std::unexpected(transfer->failure(FailureKind::Builder)));
        continue;
      }
      // Read before the move below empties transfer.
      CURL* easy = transfer->easy();
      active_.emplace(easy, std::move(transfer));
    }
  }

  void finish(CURL* easy, CURLcode code) { end(easy, [code](Transfer& transfer) { return transfer.finished(code); }); }

  void end_stalled() {
    const auto now = Clock::now();
    std::vector<CURL*> stalled;
    for (const auto& [easy, transfer] : active_)
      if (transfer->stall_deadline() <= now) stalled.push_back(easy);
    // Handles are collected first, because end() erases from active_ and would invalidate the
    // iteration.
    for (CURL* easy : stalled) end(easy, [](Transfer& transfer) { return transfer.stalled(); });
  }

  template <class Outcome>
  void end(CURL* easy, Outcome outcome) {
    auto found = active_.find(easy);
    if (found == active_.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    active_.erase(found);
    // The handle leaves the multi before complete(), and the Transfer, which cleans up its easy
    // handle, is destroyed only at the end of this scope, after that removal.
    curl_multi_remove_handle(multi_, easy);
    transfer->complete(outcome(*transfer));
  }

  // Until libcurl wants to act again or the next transfer would count as stalled; a new
  // transfer wakes the poll early.
  int wait_ms() const {
    long curl_ms = -1;
    curl_multi_timeout(multi_, &curl_ms);
    // -1 means libcurl has set no timeout, so only the stall deadlines bound the wait.
    auto wait = std::chrono::milliseconds(curl_ms >= 0 ? curl_ms : INT_MAX);
    const auto now = Clock::now();
    for (const auto& [easy, transfer] : active_)
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(transfer->stall_deadline() - now));
    // Deadlines already past give negative waits, clamped to 0; the upper clamp fits
    // curl_multi_poll's int.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX));
  }

  CURLM* multi_ = nullptr;
  std::mutex lock_;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  std::map<CURL*, std::unique_ptr<Transfer>> active_;  // the loop thread's own
};

// Made on first use and never destroyed: the loop thread is detached and ends with the process.
Loop& shared_loop() {
  static Loop* loop = new Loop();
  return *loop;
}

}  // namespace

void start_transfer(std::unique_ptr<Transfer> transfer) { shared_loop().add(std::move(transfer)); }

}  // namespace zek::http

#pragma once
// Where case threads leave their finished work for the scheduler to collect.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace testrun {

/// A queue of finished items, in the order they were pushed, that one thread waits on.
template <typename Item>
class CompletionQueue {
 public:
  using Clock = std::chrono::steady_clock;

  /// Adds `item` and wakes the waiting thread.
  void push(Item item) {
    {
      const std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
  }

  /// Waits until something was pushed or `deadline` (if any) has passed, then moves
  /// everything pushed so far into `taken` (possibly nothing, after the deadline),
  /// which is emptied first. The two buffers trade places, so after the first few
  /// wake-ups neither allocates again.
  void take(std::optional<Clock::time_point> deadline, std::vector<Item>& taken) {
    taken.clear();
    std::unique_lock lock(mutex_);
    const auto pushed = [this] { return !items_.empty(); };
    if (deadline) {
      ready_.wait_until(lock, *deadline, pushed);
    } else {
      ready_.wait(lock, pushed);
    }
    taken.swap(items_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Item> items_;
};

}  // namespace testrun

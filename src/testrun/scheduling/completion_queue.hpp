#pragma once
// Where case threads leave their finished work for the scheduler to collect.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace corvane::testrun {

/// A queue of finished items, in the order they were pushed, that one thread waits on.
/// Room for `capacity` items is taken up front: a case thread pushing its last word
/// has nowhere to report a failed allocation, so `push` must never need one.
template <typename Item>
class CompletionQueue {
 public:
  using Clock = std::chrono::steady_clock;

  explicit CompletionQueue(std::size_t capacity) {
    items_.reserve(capacity);
    taken_.reserve(capacity);
  }

  /// Adds `item` and wakes the waiting thread; at most `capacity` items may wait.
  void push(Item item) {
    {
      const std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
  }

  /// Waits until something was pushed or `deadline` (if any) has passed, then returns
  /// everything pushed so far (possibly nothing, after the deadline), valid until the
  /// next call. The two buffers trade places, so neither ever allocates.
  std::span<const Item> take(std::optional<Clock::time_point> deadline) {
    taken_.clear();
    std::unique_lock lock(mutex_);
    const auto pushed = [this] { return !items_.empty(); };
    if (deadline) {
      ready_.wait_until(lock, *deadline, pushed);
    } else {
      ready_.wait(lock, pushed);
    }
    taken_.swap(items_);
    return taken_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Item> items_;
  std::vector<Item> taken_;  // only the waiting thread touches it
};

}  // namespace corvane::testrun

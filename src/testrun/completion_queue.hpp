#pragma once
// Where case threads leave their finished work for the scheduler to collect.

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <vector>

namespace testrun {

/// The monotonic clock, read straight from the system. The scheduler's waits and
/// its run time use it; going through the C library keeps the runner off the
/// C++ runtime's shared symbols, whose lookups cost more memory than the work.
struct MonotonicClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<MonotonicClock>;
  static constexpr bool is_steady = true;
  static time_point now();
};

/// A queue of finished items, in the order they were pushed, that one thread waits on.
template <typename Item>
class CompletionQueue {
 public:
  CompletionQueue() {
    pthread_condattr_t attributes;
    ::pthread_condattr_init(&attributes);
    ::pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    ::pthread_cond_init(&ready_, &attributes);
    ::pthread_condattr_destroy(&attributes);
  }
  ~CompletionQueue() {
    ::pthread_cond_destroy(&ready_);
    ::pthread_mutex_destroy(&mutex_);
  }
  CompletionQueue(const CompletionQueue&) = delete;
  CompletionQueue& operator=(const CompletionQueue&) = delete;

  /// Adds `item` and wakes the waiting thread.
  void push(Item item) {
    ::pthread_mutex_lock(&mutex_);
    items_.push_back(item);
    ::pthread_cond_signal(&ready_);
    ::pthread_mutex_unlock(&mutex_);
  }

  /// Waits until something was pushed or `deadline` (if any) has passed, then takes
  /// everything pushed so far (possibly nothing, after the deadline).
  std::vector<Item> take(std::optional<MonotonicClock::time_point> deadline) {
    std::vector<Item> taken;
    ::pthread_mutex_lock(&mutex_);
    const timespec until = deadline ? to_timespec(*deadline) : timespec{};
    while (items_.empty()) {
      if (!deadline) {
        ::pthread_cond_wait(&ready_, &mutex_);
      } else if (::pthread_cond_timedwait(&ready_, &mutex_, &until) != 0) {
        break;  // the deadline passed
      }
    }
    taken.swap(items_);
    ::pthread_mutex_unlock(&mutex_);
    return taken;
  }

 private:
  static timespec to_timespec(MonotonicClock::time_point when) {
    const auto nanoseconds = when.time_since_epoch().count();
    return {static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
  }

  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t ready_;
  std::vector<Item> items_;
};

inline MonotonicClock::time_point MonotonicClock::now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

}  // namespace testrun

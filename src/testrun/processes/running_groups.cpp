// kill() on a process group is the only way to reach what a case's process started;
// the table is a plain array of atomics so that a signal handler may walk it.

#include "testrun/processes/running_groups.hpp"

#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace corvane::testrun {

// A table is kept as long as its owner (the session's, for the whole process), as a
// stop signal's handler may still be ending the groups of the run before; a smaller run
// uses the start of the larger table, made empty.
void RunningGroups::prepare(std::size_t capacity) {
  if (capacity > allocated_) {
    tables_.push_back(std::make_unique<std::atomic<pid_t>[]>(capacity));
    groups_ = tables_.back().get();
    allocated_ = capacity;
  }
  for (std::size_t i = 0; i < allocated_; ++i) groups_[i].store(0);
  capacity_ = capacity;
}

bool RunningGroups::note(pid_t group) noexcept {
  for (std::size_t i = 0; i < capacity_; ++i) {
    pid_t free = 0;
    if (groups_[i].compare_exchange_strong(free, group)) return true;
  }
  return false;
}

void RunningGroups::forget(pid_t group) noexcept {
  for (std::size_t i = 0; i < capacity_; ++i) {
    pid_t expected = group;
    if (groups_[i].compare_exchange_strong(expected, 0)) return;
  }
}

bool RunningGroups::holds(pid_t group) const noexcept {
  for (std::size_t i = 0; i < capacity_; ++i) {
    if (groups_[i].load() == group) return true;
  }
  return false;
}

void RunningGroups::end_all() noexcept {
  // A spawn takes as long as the system needs to start a process; a stuck one must not
  // keep the others running, so the wait is bounded (about two seconds).
  const timespec pause{0, 1'000'000};
  for (int waited = 0; spawning_.load() != 0 && waited < 2000; ++waited)
    ::nanosleep(&pause, nullptr);
  for (std::size_t i = 0; i < capacity_; ++i) {
    const pid_t group = groups_[i].load();
    if (group > 0) ::kill(-group, SIGKILL);
  }
}

RunningGroups::SpawnWindow::SpawnWindow(RunningGroups& groups) : groups_(groups) {
  sigset_t stops;
  ::sigemptyset(&stops);
  for (const int number : stop_signals) ::sigaddset(&stops, number);
  ::pthread_sigmask(SIG_BLOCK, &stops, &previous_);
  groups_.spawning_.fetch_add(1);
}

RunningGroups::SpawnWindow::~SpawnWindow() {
  groups_.spawning_.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace corvane::testrun

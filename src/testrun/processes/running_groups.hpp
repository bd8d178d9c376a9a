#pragma once
// The process groups of isolated cases that are still running, kept where a signal
// handler can reach them: a runner told to stop ends them before it goes, so nothing a
// case started outlives the run.

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace corvane::testrun {

/// Someone wants the run to stop: at the terminal, by kill, or as the terminal goes away.
/// The crash guard handles them; a spawn holds them back until its group is recorded.
inline constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

/// The groups of up to `capacity` cases running at once. Sized before the first case
/// starts and left alone until the last one ended, so that the functions below never
/// allocate or lock.
class RunningGroups {
 public:
  RunningGroups() = default;
  explicit RunningGroups(std::size_t capacity) { prepare(capacity); }
  RunningGroups(const RunningGroups&) = delete;
  RunningGroups& operator=(const RunningGroups&) = delete;

  /// Makes room for `capacity` groups; none is recorded after it.
  void prepare(std::size_t capacity);

  /// Records `group` (a process group id) as running. False when every place is taken.
  bool note(pid_t group) noexcept;

  /// Forgets `group`; nothing when it was not recorded.
  void forget(pid_t group) noexcept;

  /// True when `group` is recorded.
  bool holds(pid_t group) const noexcept;

  /// Sends SIGKILL to every recorded group, once the groups being recorded right now
  /// are in (see SpawnWindow). Async-signal-safe.
  void end_all() noexcept;

  /// While alive, the calling thread may be making a group it has not recorded yet:
  /// `end_all` on another thread waits for it, and the stop signals, which would run
  /// `end_all` here, are held back on this thread until then.
  class SpawnWindow {
   public:
    explicit SpawnWindow(RunningGroups& groups);
    ~SpawnWindow();
    SpawnWindow(const SpawnWindow&) = delete;
    SpawnWindow& operator=(const SpawnWindow&) = delete;

   private:
    RunningGroups& groups_;
    sigset_t previous_;
  };

 private:
  std::vector<std::unique_ptr<std::atomic<pid_t>[]>> tables_;  ///< see prepare
  std::atomic<pid_t>* groups_ = nullptr;                       ///< the last of them
  std::size_t allocated_ = 0;
  std::size_t capacity_ = 0;
  std::atomic<int> spawning_{0};
};

static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace corvane::testrun

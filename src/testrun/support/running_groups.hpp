#pragma once
// The process groups of isolated cases that are still running, kept where a signal
// handler can reach them: a runner told to stop ends them before it goes, so nothing a
// case started outlives the run.

#include <sys/types.h>

#include <cstddef>

namespace testrun {

/// While alive, holds the groups of up to `capacity` cases running at once. One table
/// at a time; it is set up before the first case starts and left alone until the last
/// one ended, so that the functions below never allocate or lock.
class RunningGroups {
 public:
  explicit RunningGroups(std::size_t capacity);
  ~RunningGroups();
  RunningGroups(const RunningGroups&) = delete;
  RunningGroups& operator=(const RunningGroups&) = delete;
};

/// Records `group` (a process group id) as running. False when no table is set up or
/// every place is taken.
bool note_running_group(pid_t group) noexcept;

/// Forgets `group`; nothing when it was not recorded.
void forget_running_group(pid_t group) noexcept;

/// True when `group` is recorded.
bool is_running_group(pid_t group) noexcept;

/// Sends SIGKILL to every recorded group. Async-signal-safe.
void end_running_groups() noexcept;

}  // namespace testrun

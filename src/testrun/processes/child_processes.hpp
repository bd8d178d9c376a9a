#pragma once
// What becomes of the processes a case starts when they would outlive it: they come
// back to the case's process, or to the runner, which ends them.

#include <sys/types.h>

#include <mutex>
#include <vector>

namespace corvane::testrun {

class RunningGroups;

/// Makes the calling process the one that descendants come back to when their parent
/// ends before them (a daemon's double fork, a child that left its process group),
/// instead of the system's first process, so that `end_children` reaches them. With
/// `on` false, stops that. Returns whether the process did so before.
bool take_in_orphans(bool on = true) noexcept;

/// The calling process's children, running or ended and unreaped; an empty list
/// costs one system call.
std::vector<pid_t> children_of_this_process();

/// Ends every child of the calling process but those in `keep`, and what comes back to
/// it as they end (see `take_in_orphans`), and reaps them, until none is left.
void end_children(const std::vector<pid_t>& keep = {});

/// Held while a child is started and recorded in a RunningGroups, and while it is
/// forgotten and reaped, so that `end_orphans` never takes such a child for an orphan.
std::unique_lock<std::mutex> hold_new_children();

/// From now on `end_orphans` acts, leaving `children` alone: the program's own, those
/// it had before the run. Until then, and after `stop_ending_orphans`, it does nothing.
void start_ending_orphans(std::vector<pid_t> children);
void stop_ending_orphans();

/// Ends and reaps every child of the calling process that neither leads one of
/// `running` (an isolated case's process) nor is kept: what a case's process left
/// behind and came back here when that process was killed. Costs a system call when
/// the process has no child, a look at every process otherwise.
void end_orphans(const RunningGroups& running);

/// Which signal tells a process of its parent's end: one that no program uses for
/// anything else and whose default action, should a case take it over, still ends the
/// process.
int parent_gone_signal();

/// Makes the system send `parent_gone_signal()` to the calling process (SIGKILL unless
/// `signal_handled`: a handler for it is in place, see crash_guard) as soon as the
/// thread of `parent` that started it ends. False when `parent` has ended already: the
/// process then has nobody to work for.
bool end_with_parent(pid_t parent, bool signal_handled) noexcept;

/// For as long as it is alive, around a run's cases: what cases leave running, or what
/// comes back to the runner when a case's process ends before its own children, is
/// ended when it goes; children the program had before the run are its own, and stay.
class LeftBehind {
 public:
  LeftBehind();
  ~LeftBehind();
  LeftBehind(const LeftBehind&) = delete;
  LeftBehind& operator=(const LeftBehind&) = delete;

 private:
  std::vector<pid_t> before_;
  bool took_in_orphans_;
};

}  // namespace corvane::testrun

#pragma once
// What the runner says when a case takes the whole process down with it (a fatal
// signal, std::terminate, exit() or a failing check on a thread no case owns), or when
// it is told to stop.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "testrun/case.hpp"
#include "testrun/execution/captured_output.hpp"
#include "testrun/reporters/run_events.hpp"

namespace testrun {

/// While alive, a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), a call of
/// std::terminate or of exit() is reported on `report_fd`: the reason, the cases that
/// were running and what each of them (and each of their helper threads) had captured
/// so far. A signal then ends the process with its usual status, exit() with 101 (never
/// 0: the run did not finish). The first of these writes the report; one that happens
/// on another thread meanwhile waits for the process to end, so the report is whole.
/// For the console, SIGINT, SIGTERM and SIGHUP are reported the same way, after the
/// process groups of the running isolated cases have been ended (see running_groups),
/// and `document` (may be null) then completes its report from what it prepared.
/// One guard at a time; `capacity` is how many cases may run at once.
class CrashGuard {
 public:
  /// How the report is laid out: for a person reading the console, or for the runner
  /// that started this process to run one case (see isolation).
  enum class Audience { Console, Parent };

  CrashGuard(std::size_t capacity, int report_fd, Audience audience,
             const RunListener* document = nullptr);
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;
};

/// The first byte of a report for `Audience::Parent`, so that the parent tells it from
/// the result a case's process sends when it finishes: what the case captured so far
/// follows, and perhaps why its process ended.
inline constexpr char crash_tag = 'C';

/// Marks the calling thread as working for `descriptor`, whose captured output so far
/// is `output` (null: not captured), for as long as it is alive: as the case's own
/// thread, or as one of its helper threads.
class RunningCase {
 public:
  enum class Role : std::uint8_t { Case, Helper };

  RunningCase(const CaseDescriptor& descriptor, const CapturedOutput* output,
              Role role = Role::Case);
  ~RunningCase();
  RunningCase(const RunningCase&) = delete;
  RunningCase& operator=(const RunningCase&) = delete;

 private:
  std::size_t slot_;
};

/// True when a guard is armed, i.e. cases may be running.
bool run_in_progress();

/// True in a process made by fork() from one that was running cases: there the
/// runner's locks and threads are not to be trusted, and nothing is reported.
bool in_forked_child();

/// Reports a failing check made on a thread that no case owns, with the cases that
/// were running, and ends the process with 101: unwinding would reach the top of that
/// thread and call std::terminate.
[[noreturn]] void stop_for_stray_failure(std::string_view message, SourcePosition where);

/// The system's description of signal `number` ("Segmentation fault"), or "unknown signal".
std::string_view signal_description(int number);

}  // namespace testrun

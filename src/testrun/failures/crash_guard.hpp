#pragma once
// The hooks through which the runner learns that a case takes the whole process down
// with it (a fatal signal, std::terminate, exit() or a failing check on a thread no case
// owns), or that it is told to stop.

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <exception>
#include <iterator>
#include <string_view>

#include "testrun/case.hpp"
#include "testrun/failures/crash_report.hpp"
#include "testrun/session/run_session.hpp"
#include "testrun/session/running_cases.hpp"

namespace corvane::testrun {

/// While alive, a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), a call of
/// std::terminate or of exit() is reported on `report_fd` (see crash_report). A signal
/// then ends the process with its usual status, exit() with 101 (never 0: the run did
/// not finish). The first of these writes the report; one that happens on another thread
/// meanwhile waits for the process to end, so the report is whole. For the console,
/// SIGINT, SIGTERM and SIGHUP are reported the same way, after the process groups of the
/// running isolated cases have been ended, and `document` (may be null) then completes
/// its report from what it prepared. `capacity` is how many cases may run at once.
class CrashGuard {
 public:
  CrashGuard(RunSession& session, std::size_t capacity, ReportAudience audience, int report_fd,
             const RunListener* document = nullptr);
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;

  static constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
  // The stop signals are `stop_signals` (running_groups), which a spawn holds back.

 private:
  RunSession& session_;
  struct sigaction previous_abort_ {};
  struct sigaction previous_faults_[std::size(fault_signals)]{};
  struct sigaction previous_stops_[std::size(stop_signals)]{};
  bool stop_installed_[std::size(stop_signals)]{};
  std::terminate_handler previous_terminate_ = nullptr;
};

/// While alive, a write that fails for want of a reader (SIGPIPE) or past the file-size
/// limit (SIGXFSZ) fails with EPIPE or EFBIG, which the runner reports as an error,
/// instead of ending the process without a word.
class WriteFailuresAsErrors {
 public:
  static constexpr int signals[] = {SIGPIPE, SIGXFSZ};

  WriteFailuresAsErrors();
  ~WriteFailuresAsErrors();
  WriteFailuresAsErrors(const WriteFailuresAsErrors&) = delete;
  WriteFailuresAsErrors& operator=(const WriteFailuresAsErrors&) = delete;

 private:
  struct sigaction previous_[std::size(signals)]{};
};

/// In an isolated case's process, which leads its process group: the group, the
/// process included, ends by SIGKILL as soon as the thread of `runner` that started it
/// ends. False when `runner` has ended already (see end_with_parent).
bool end_with_the_runner(pid_t runner) noexcept;

/// True when a guard is armed, i.e. cases may be running.
bool run_in_progress();

/// True in a process made by fork() from one that was running cases: there the
/// runner's locks and threads are not to be trusted, and nothing is reported.
bool in_forked_child();

/// Reports a failing check made on a thread that no case owns, with the cases that
/// were running, and ends the process with 101: unwinding would reach the top of that
/// thread and call std::terminate.
[[noreturn]] void stop_for_stray_failure(std::string_view message, SourcePosition where);

}  // namespace corvane::testrun

// Signal handlers, exit hooks and fork hygiene talk to the system directly; this file
// holds all of it: every handler the runner installs is installed here. The handlers may run at any
// moment on any thread, so they only read what was set up before and use only async-signal-safe
// calls (write, kill, sigaction, raise, pause, _exit): no allocation, no locks, no stdio.

#include "testrun/failures/crash_guard.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "testrun/host/sanitizer_build.hpp"
#include "testrun/processes/child_processes.hpp"
#include "testrun/processes/exit_status.hpp"
#include "testrun/threads/platform_thread.hpp"

namespace corvane::testrun {
namespace {

// The hooks of a process with no armed session find nothing to report.
Claim claim_report(RunSession*& session) {
  session = RunSession::active();
  return session != nullptr ? session->claim_report() : Claim::NoGuard;
}

// Ends the process the way signal `number` would have without us.
void end_by(int number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  ::sigaction(number, &default_action, nullptr);
  ::raise(number);
}

Reason signal_reason(int number) {
  return {.lead = "signal ",
          .number = number,
          .between = " (",
          .detail = signal_description(number),
          .close = ")"};
}

void on_fatal_signal(int number) {
  RunSession* session = nullptr;
  switch (claim_report(session)) {
    case Claim::Granted:
      // The handler of a fault or an abort runs on the thread that raised it.
      write_crash_report(*session, signal_reason(number), ParentNeeds::OutputOnly,
                         CaseThreadMark::case_of_this_thread());
      break;
    case Claim::TakenElsewhere:
      wait_for_the_end();
    case Claim::TakenHere:
    case Claim::NoGuard:
      break;
  }
  // SA_NODEFER lets the raised signal through at once, so the process ends the way it
  // would have without us.
  end_by(number);
}

// The report is claimed before the running isolated cases are ended: a case's thread
// wakes when its process goes, and from then on it must find the claim and keep its
// place in the report (see CaseThreadMark). Then the processes go, before anything is
// written: whatever happens to the report, nothing a case started outlives the runner.
void on_stop_signal(int number) {
  const int saved_errno = errno;
  RunSession* session = nullptr;
  const Claim claim = claim_report(session);
  // A copy made by fork() inside a case holds the runner's table, not its children.
  if (session != nullptr && !session->forked_child.load()) session->groups.end_all();
  switch (claim) {
    case Claim::Granted:
      // Sent from outside, and taken by whichever thread has it unblocked.
      write_crash_report(*session, signal_reason(number), ParentNeeds::OutputOnly, nullptr);
      break;
    case Claim::TakenHere:
    case Claim::TakenElsewhere:
      // A report is being written, and the process ends when it is done.
      errno = saved_errno;
      return;
    case Claim::NoGuard:
      break;
  }
  end_by(number);
}

// Memory may be what ran out, so the reason is put together without allocating.
void on_terminate() {
  RunSession* session = nullptr;
  const Claim claim = claim_report(session);
  if (claim == Claim::TakenElsewhere) wait_for_the_end();
  if (claim == Claim::Granted) {
    Reason reason{.lead = "std::terminate"};
    if (const std::exception_ptr current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& error) {
        reason = {.lead = "std::terminate (what(): ",
                  .detail = error.what(),
                  .close = ")",
                  .summary = "std::terminate"};
      } catch (const CaseFailure& failure) {
        reason = {.lead = "std::terminate (a failing check outside any case: ",
                  .detail = failure.message,
                  .close = ")",
                  .summary = "std::terminate"};
      } catch (...) {
        reason = {.lead = "std::terminate (an exception that is not a std::exception)"};
      }
    }
    write_crash_report(*session, reason, ParentNeeds::OutputAndReason,
                       CaseThreadMark::case_of_this_thread());
  }
  std::abort();
}

void on_process_exit(int status, void*) {
  RunSession* session = nullptr;
  const Claim claim = claim_report(session);
  if (claim == Claim::TakenElsewhere) wait_for_the_end();
  if (claim != Claim::Granted) return;
  if (session->audience == ReportAudience::Parent) {
    write_crash_report(*session, {}, ParentNeeds::OutputOnly,
                       CaseThreadMark::case_of_this_thread());
    ::_exit(status);
  }
  write_crash_report(*session, {.lead = "exit(", .number = status, .close = ")"},
                     ParentNeeds::OutputOnly, CaseThreadMark::case_of_this_thread());
  ::_exit(failure_exit_status);
}

void on_quick_exit() {
  RunSession* session = nullptr;
  const Claim claim = claim_report(session);
  if (claim == Claim::TakenElsewhere) wait_for_the_end();
  if (claim != Claim::Granted) return;
  write_crash_report(*session, {.lead = "quick_exit()"}, ParentNeeds::OutputAndReason,
                     CaseThreadMark::case_of_this_thread());
  ::_exit(failure_exit_status);
}

void in_child_after_fork() {
  if (RunSession* session = RunSession::active()) session->forked_child.store(true);
}

// The handler stays in place while it runs: a second fault on another thread must
// reach it too, and wait, instead of ending the process under the first one's report.
void install(int number, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER | SA_ONSTACK;
  ::sigaction(number, &action, previous);
}

// Hooks that cannot be removed again are set once per process and stay idle while no
// guard is armed.
void register_process_hooks() {
  std::call_once(RunSession::process().process_hooks, [] {
    ::on_exit(on_process_exit, nullptr);
    std::at_quick_exit(on_quick_exit);
    ::pthread_atfork(nullptr, nullptr, in_child_after_fork);
  });
}

}  // namespace

CrashGuard::CrashGuard(RunSession& session, std::size_t capacity, ReportAudience audience,
                       int report_fd, const RunListener* document)
    : session_(session) {
  register_process_hooks();
  session.prepare_cases(capacity);
  session.crash_fd = report_fd;
  session.audience = audience;
  session.document = document;
  install(SIGABRT, on_fatal_signal, &previous_abort_);
  if (!sanitizer_owns_faults) {
    for (std::size_t i = 0; i < std::size(fault_signals); ++i)
      install(fault_signals[i], on_fatal_signal, &previous_faults_[i]);
  }
  // The runner that started an isolated case's process ends it when it is told to
  // stop; the process itself has nothing to add. A stop signal that was ignored when
  // the run began (nohup, a background job) stays ignored.
  if (audience == ReportAudience::Console) {
    for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
      struct sigaction current {};
      ::sigaction(stop_signals[i], nullptr, &current);
      stop_installed_[i] = current.sa_handler != SIG_IGN;
      if (stop_installed_[i]) install(stop_signals[i], on_stop_signal, &previous_stops_[i]);
    }
  }
  previous_terminate_ = std::set_terminate(on_terminate);
  session.hooks_armed.store(true);
}

// A handler that claimed the report before the hooks were disarmed is still writing it,
// from the session and the descriptors and documents it names: nothing of that goes
// until the handler has ended the process.
CrashGuard::~CrashGuard() {
  session_.hooks_armed.store(false);
  session_.close_reporting();
  std::set_terminate(previous_terminate_);
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
    if (stop_installed_[i]) ::sigaction(stop_signals[i], &previous_stops_[i], nullptr);
  }
  if (!sanitizer_owns_faults) {
    for (std::size_t i = 0; i < std::size(fault_signals); ++i)
      ::sigaction(fault_signals[i], &previous_faults_[i], nullptr);
  }
  ::sigaction(SIGABRT, &previous_abort_, nullptr);
  session_.document = nullptr;
}

namespace {

// An empty handler rather than SIG_IGN: the write fails all the same, but programs
// that cases start get the default back on exec, where an ignore would be inherited.
void on_failed_write(int) {}

}  // namespace

namespace {

// The process leads its group, so this ends the group, what the case started in it
// included, and the process itself. kill() is async-signal-safe.
void on_parent_gone(int) { ::kill(0, SIGKILL); }

}  // namespace

bool end_with_the_runner(pid_t runner) noexcept {
  struct sigaction action {};
  action.sa_handler = on_parent_gone;
  ::sigemptyset(&action.sa_mask);
  const bool handled = ::sigaction(parent_gone_signal(), &action, nullptr) == 0;
  return end_with_parent(runner, handled);
}

WriteFailuresAsErrors::WriteFailuresAsErrors() {
  struct sigaction quiet {};
  quiet.sa_handler = on_failed_write;
  quiet.sa_flags = SA_RESTART;
  ::sigemptyset(&quiet.sa_mask);
  for (std::size_t i = 0; i < std::size(signals); ++i)
    ::sigaction(signals[i], &quiet, &previous_[i]);
}

WriteFailuresAsErrors::~WriteFailuresAsErrors() {
  for (std::size_t i = 0; i < std::size(signals); ++i)
    ::sigaction(signals[i], &previous_[i], nullptr);
}

bool run_in_progress() {
  const RunSession* session = RunSession::active();
  return session != nullptr && session->hooks_armed.load();
}

bool in_forked_child() {
  const RunSession* session = RunSession::active();
  return session != nullptr && session->forked_child.load(std::memory_order_relaxed);
}

void stop_for_stray_failure(std::string_view message, SourcePosition where) {
  char name[16] = {};
  ::pthread_getname_np(::pthread_self(), name, sizeof name);
  std::string reason = "a failing check on thread '" + std::string(name) + "' (" +
                       std::to_string(current_thread_id()) +
                       "), which no case started through testrun::HelperThread, at " +
                       std::string(where.path) + ":" + std::to_string(where.line) + ":" +
                       std::to_string(where.column) + " (" + std::string(message) + ")";
  for (char& c : reason) {
    if (c == '\n') c = ' ';  // the error stays one line
  }
  RunSession* session = nullptr;
  const Claim claim = claim_report(session);
  if (claim == Claim::TakenElsewhere) wait_for_the_end();
  if (claim == Claim::Granted) {
    write_crash_report(
        *session, {.lead = reason, .summary = "a failing check on a thread that no case started"},
        ParentNeeds::OutputAndReason, CaseThreadMark::case_of_this_thread());
  }
  ::_exit(failure_exit_status);
}

}  // namespace corvane::testrun

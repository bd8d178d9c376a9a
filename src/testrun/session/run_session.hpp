#pragma once
// The owner of the process's state: what a run shares with its signal handlers and
// exit hooks, in one object of static storage that is never freed. A handler may run at
// any moment on any thread, the last of them after the run is over, so what it reads
// must outlive every run. It reaches the session through one atomic pointer, set while
// a run holds the session, and everything it reads there is an atomic, or set up before
// the first case starts and left alone until the last one ended. Every handler is
// installed from crash_guard.cpp.
//
// The locks of the process, and their order: a thread holding one on the left may take
// one on its right, never the other way.
//   RunSession::helpers_mutex -> a C stream's own lock (a helper's output shown)
//   Routing::mutex (running/stream_routing.cpp) -> a C stream's own lock (a reopen,
//     the case's streams put back); the wide-character functions ask routed_stream,
//     which takes no lock, as their caller may hold a stream's
//   the children lock (processes/child_processes.cpp), held across a spawn and its
//     record in RunningGroups (atomics), CaseContext::mutex, the stack pool's, a
//     CompletionQueue's, the file of kept outputs' (capture/kept_outputs.cpp): each
//     taken alone.
// No handler or hook takes any of them: a handler that did could wait for a lock its
// own thread holds.
//
// What stays outside, and why:
//   - each thread's own: its case context (running/case_context.cpp), its name
//     (failures/failure_notice.cpp), where its writes go (running/stream_routing.cpp);
//     read only by the thread itself, so a thread_local each;
//   - stream routing's stand-ins and their lock (running/stream_routing.cpp): no
//     handler or hook reads them, and their types (stream buffers, the C streams' stand-
//     ins) are the running district's; static storage there, never freed, as a C++
//     stream or a stream buffer of the C++ library may point at them until the end;
//   - the file of kept outputs (capture/kept_outputs.cpp), which a report reads until
//     the process ends: static storage there, never freed;
//   - in districts below this one, which cannot name it: the report's descriptors'
//     table (files/report_descriptors.cpp), atomics that the crash report reads to put
//     back a copy a case closed; the stack pool
//     (threads/stack_pool.cpp), which serves threads outside any run too and must
//     outlive every thread; the children lock and the programs a run keeps
//     (processes/child_processes.cpp), which no handler reads; the room for a thread's
//     record and the C library's pthread_create (threads/platform_thread.cpp), facts of
//     the loaded program worked out once; the unwinder's set-up, done once
//     (threads/thread_exit_unwinding.cpp);
//   - the registry (registration.cpp): filled during static initialisation, before
//     any run, in an order across files that nothing fixes.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "testrun/processes/running_groups.hpp"
#include "testrun/reporters/run_events.hpp"
#include "testrun/session/running_cases.hpp"

namespace corvane::testrun {

/// Who reads a crash report: a person at the console, or the runner that started this
/// process to run one case (see isolation).
enum class ReportAudience : std::uint8_t { Console, Parent };

/// Who writes the report when the process is ending: the first to claim it while hooks
/// are armed. Another claimant finds it taken, by a thread that is still writing it or
/// by itself (a fault inside the report, the abort() that follows std::terminate's).
enum class Claim : std::uint8_t { Granted, TakenHere, TakenElsewhere, NoGuard };

/// The process's one run session.
class RunSession {
 public:
  /// Why `open` gives nothing.
  static constexpr std::string_view overlapping_run =
      "a run is already in progress in this process: a run cannot start inside another";

  /// Opens this process's session for a run; null when a run holds it already. The
  /// run gives it back with `close`.
  static RunSession* open(bool backtraces);
  /// Gives the session back: `active()` is null from then on, and the object stays.
  void close() noexcept;
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  /// The open session, or null. What handlers and hooks reach it through.
  static RunSession* active() noexcept { return open_session_.load(std::memory_order_acquire); }

  /// The one object, open or not, for what outlives a run: the helper lock, the hooks
  /// registered once.
  static RunSession& process() noexcept;

  /// How many runs opened the session before and with this one: what tells a thread
  /// kept past its run (a helper in a static) that its place belongs to a run gone.
  unsigned run_number() const noexcept { return run_number_.load(); }

  /// Sizes the running-cases table for up to `capacity` cases at once, before the first
  /// one starts, and makes the report unclaimed.
  void prepare_cases(std::size_t capacity);

  /// Claims the report for the calling thread; see Claim.
  Claim claim_report() noexcept;
  /// Ends the time in which a report can be claimed, once the hooks are disarmed and
  /// before anything they read is torn down. When a handler claimed the report first,
  /// it is writing it and will end the process: the calling thread waits for that end
  /// rather than take anything out from under it. A later claimant finds no guard.
  void close_reporting() noexcept;
  /// True once a report is claimed by a thread other than the calling one.
  bool reported_elsewhere() const noexcept;
  /// Waits for the end of the process when another thread is writing the report: what
  /// this thread was about to do would take something out from under it.
  void yield_to_a_report() const noexcept;

  /// Where a crash report goes: the runner's own copy of standard error for the
  /// console (see ReportDescriptors), the answer's descriptor for a parent.
  int crash_fd = 2;
  ReportAudience audience = ReportAudience::Console;
  /// A document that completes its report when the process ends early (may be null).
  const RunListener* document = nullptr;

  std::atomic<bool> hooks_armed{false};
  std::atomic<bool> forked_child{false};  ///< set in a copy made by fork()
  std::atomic<bool> backtraces{false};
  std::atomic<bool> backtrace_note_given{false};
  RunningCaseTable cases;
  RunningGroups groups;
  /// Set only in a copy made by fork() inside a case, which has one thread, once
  /// `record_failure` was called there.
  bool forked_copy_recorded_failure = false;

  /// One lock for all cases' helper records (see helper_tracking): a record may
  /// outlive its case and its run (a helper in a static), and then no lock of theirs
  /// is left to take. Helpers come and go far more rarely than anything it slows down.
  std::mutex helpers_mutex;
  std::condition_variable helper_finished;  ///< with `helpers_mutex`

  /// The exit hooks and the fork hook, which cannot be removed again: registered once
  /// per process, idle while no guard is armed.
  std::once_flag process_hooks;

 private:
  RunSession() = default;
  ~RunSession() = default;  // never run: the session outlives the process's last thread

  /// The system's id of the thread that claimed the report, 0 while it is unclaimed,
  /// `closed` once reporting was closed: one atomic, so that claiming is one step.
  static constexpr long closed = -1;
  std::atomic<long> report_owner_{0};
  std::atomic<unsigned> run_number_{0};

  static std::atomic<RunSession*> open_session_;
};

/// A run's hold on the session: opened (if free) when made, closed when it goes.
class SessionHold {
 public:
  explicit SessionHold(bool backtraces) : session_(RunSession::open(backtraces)) {}
  ~SessionHold() {
    if (session_ != nullptr) session_->close();
  }
  SessionHold(const SessionHold&) = delete;
  SessionHold& operator=(const SessionHold&) = delete;

  /// Null when another run held the session.
  RunSession* get() const noexcept { return session_; }

 private:
  RunSession* session_;
};

/// Never returns: another thread is ending the process.
[[noreturn]] void wait_for_the_end() noexcept;

/// Whether failures take a backtrace (never without a session).
bool backtraces_enabled();

}  // namespace corvane::testrun

#pragma once
// The state a run shares with its signal handlers and exit hooks, in one object the run
// owns. A handler may run at any moment on any thread, so it reaches the session through
// one atomic pointer, and everything it reads there is an atomic, or set up before the
// first case starts and left alone until the last one ended.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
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

  /// Opens this process's session; null when one is open already.
  static std::unique_ptr<RunSession> open(bool backtraces);
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  /// The open session, or null. What handlers and hooks reach it through.
  static RunSession* active() noexcept { return open_session_.load(std::memory_order_acquire); }

  /// Sizes the running-cases table for up to `capacity` cases at once, before the first
  /// one starts, and makes the report unclaimed.
  void prepare_cases(std::size_t capacity);

  /// Claims the report for the calling thread; see Claim.
  Claim claim_report() noexcept;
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

 private:
  RunSession() = default;

  std::atomic<bool> report_claimed_{false};
  std::atomic<long> reporting_thread_{0};

  static std::atomic<RunSession*> open_session_;
};

/// Never returns: another thread is ending the process.
[[noreturn]] void wait_for_the_end() noexcept;

/// Whether failures take a backtrace (never without a session).
bool backtraces_enabled();

}  // namespace corvane::testrun

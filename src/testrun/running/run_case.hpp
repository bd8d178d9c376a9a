#pragma once
// Running one case's body on the calling thread and judging the outcome.

#include <chrono>
#include <optional>
#include <string>

#include "testrun/capture/captured_output.hpp"
#include "testrun/case.hpp"
#include "testrun/reporters/run_events.hpp"

namespace corvane::testrun {

/// What becomes of what a case writes.
struct OutputHandling {
  /// Into a buffer of the case's own, instead of straight to the console.
  bool capture = true;
  /// The buffer of a passed case is handed on too; the output of a pass is shown only
  /// on request, and may be large.
  bool keep_passed_output = true;
  /// Where captured output goes past memory.
  SpillSettings spill;
  /// Without capture, where failure notices go: the runner's own standard error, which
  /// a case that points descriptor 2 elsewhere does not move.
  int notice_fd = 2;
};

/// Runs `descriptor.body` on the calling thread, which is named after the case for
/// the failure notice, and puts its result in `result`. With capture, what the thread
/// writes to the standard streams (and the notice) lands in the result's output, as
/// `output` says. A failing body never escapes: any exception is caught and judged
/// against the expected-failure mode. A body that ends the thread (pthread_exit) fails
/// the case, whose result is in `result` by the time the unwinding leaves here.
void run_case_on_this_thread(const CaseDescriptor& descriptor, const OutputHandling& output,
                             CaseFinished& result);

/// How a case run ended, without its output.
struct CaseVerdict {
  CaseOutcome outcome = CaseOutcome::Passed;
  std::chrono::nanoseconds elapsed{};
  std::optional<FailureDetail> failure;    ///< set when it failed
  std::optional<std::string> skip_reason;  ///< set when it skipped itself
};

/// The same, with what the case writes going to `output` (null: not captured, and
/// notices go to `notice_fd`), and how it ended in `run`.
void judge_case(const CaseDescriptor& descriptor, CapturedOutput* output, int notice_fd,
                CaseVerdict& run);

}  // namespace corvane::testrun

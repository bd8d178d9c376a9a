/*
 * Judges a finished case by the time thresholds of its kind and rewrites a pass that took
 * critically long, in place, as a failure at the case's declaration. A result with another outcome
 * is left untouched, so a case that already failed keeps its own failure.
 */
#include "testrun/scheduling/ensure_time.hpp"

#include <string>

#include "testrun/files/output_writer.hpp"
#include "testrun/timing/seconds_text.hpp"

namespace corvane::testrun {

void ensure_time(CaseFinished& result, const TimeThresholds& thresholds, bool capture,
                 int notice_fd) {
  const CaseDescriptor& descriptor = *result.descriptor;
  if (result.outcome != CaseOutcome::Passed ||
      thresholds.judge(descriptor.kind, result.elapsed) != TimeLevel::Critical) {
    return;
  }
  const KindThresholds judged = thresholds.of(descriptor.kind);
  std::string message = "the case took " + seconds_text(result.elapsed, 3) +
                        "s, past the critical time of " +
                        std::to_string(judged.limits.critical.count()) + "ms for " +
                        std::string(judged.kind_name) + " cases";
  // Copies `message` before the next statement moves it away; `failure.notice` is likewise read
  // before `failure` moves into the result.
  std::string notice = "\nerror: " + message + "\n";
  FailureDetail failure =
      FailureDetail::at_declaration(descriptor, std::move(message), std::move(notice));
  if (capture) {
    result.output += failure.notice;
  } else {
    write_all(notice_fd, failure.notice);
  }
  result.outcome = CaseOutcome::Failed;
  result.failure = std::move(failure);
}

}  // namespace corvane::testrun

#include "testrun/scheduling/ensure_time.hpp"

#include <string>

#include "testrun/support/output_writer.hpp"
#include "testrun/timing/seconds_text.hpp"

namespace testrun {
namespace {

std::string_view kind_name(CaseKind kind) {
  switch (kind) {
    case CaseKind::Integration:
      return "integration";
    case CaseKind::Document:
      return "documentation";
    case CaseKind::Unit:
    case CaseKind::Unknown:
      break;
  }
  return "unit";
}

}  // namespace

void ensure_time(CaseFinished& result, const TimeThresholds& thresholds, bool capture) {
  const CaseDescriptor& descriptor = *result.descriptor;
  if (result.outcome != CaseOutcome::Passed ||
      thresholds.judge(descriptor.kind, result.elapsed) != TimeLevel::Critical) {
    return;
  }
  FailureDetail failure;
  failure.message = "the case took " + seconds_text(result.elapsed, 3) +
                    "s, past the critical time of " +
                    std::to_string(thresholds.of(descriptor.kind).critical.count()) + "ms for " +
                    std::string(kind_name(descriptor.kind)) + " cases";
  failure.path = std::string(descriptor.source_path);
  failure.line = descriptor.start_line;
  failure.column = descriptor.start_column;
  failure.notice = "\nerror: " + failure.message + "\n";
  if (capture) {
    result.output += failure.notice;
  } else {
    write_all(2, failure.notice);
  }
  result.outcome = CaseOutcome::Failed;
  result.failure = std::move(failure);
}

}  // namespace testrun

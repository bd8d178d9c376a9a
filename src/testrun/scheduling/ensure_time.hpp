#pragma once
// `--ensure-time`: a case that passed but took longer than its critical time fails.

#include "testrun/reporters/run_events.hpp"
#include "testrun/timing/time_thresholds.hpp"

namespace corvane::testrun {

/// Turns a passed `result` whose time is past its kind's critical threshold into a
/// failure whose message gives both times. The message goes where the case's own
/// output went: into `result.output` with capture, else straight to `notice_fd` (the
/// runner's standard error).
void ensure_time(CaseFinished& result, const TimeThresholds& thresholds, bool capture,
                 int notice_fd = 2);

}  // namespace corvane::testrun

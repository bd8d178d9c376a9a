#pragma once
// The exit status of a run that did not succeed.

namespace corvane::testrun {

/// A case failed, the options were refused, the output could not be written, or the
/// process was ended while cases ran: every way a run can go wrong ends with it.
inline constexpr int failure_exit_status = 101;

}  // namespace corvane::testrun

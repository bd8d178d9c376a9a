#pragma once
// How the runner and the process it starts for one case talk: the case is named in
// the child's environment, and the child answers over a pipe once, at its end.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "testrun/execution/crash_guard.hpp"
#include "testrun/reporters/run_events.hpp"

namespace testrun {

/// Set only in a case's child process: "FD:CNK:NAME", where FD is the pipe's
/// descriptor in the child, and C, N and K are each "1" or "0": C for output being
/// captured, N for the backtrace note being shown already, K for the output of a
/// passed case being wanted. NAME is the case's exact name.
inline constexpr const char* isolated_case_variable = "TESTRUN_ISOLATED_CASE";

/// The child's answer begins with this tag or the crash guard's `crash_tag` and runs to
/// the end of the pipe. A result goes on with its head (see `encode_result`), then the
/// captured output.
inline constexpr char result_tag = 'R';

/// What a child says about its case, besides the output.
struct CaseAnswer {
  CaseOutcome outcome = CaseOutcome::Failed;
  bool gave_backtrace_note = false;  ///< the output's notice carries the note
  std::chrono::nanoseconds elapsed{};
  std::optional<FailureDetail> failure;
};

/// The tag and the head of a result; the output follows it.
std::string encode_result(const CaseAnswer& answer);

/// Reads a result written by `encode_result` from the start of `text`: the answer and
/// the offset at which the output begins. Nullopt when `text` is no complete head.
std::optional<std::pair<CaseAnswer, std::size_t>> decode_result(std::string_view text);

}  // namespace testrun

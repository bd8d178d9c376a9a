#pragma once
// How the runner and the process it starts for one case talk: the case is named in
// the child's environment, and the child answers over a pipe once, at its end.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "testrun/execution/run_case.hpp"
#include "testrun/reporters/run_events.hpp"

namespace testrun {

/// Set only in a case's child process, to an encoded `CaseRequest`.
inline constexpr const char* isolated_case_variable = "TESTRUN_ISOLATED_CASE";

/// What the runner asks of the process it starts for one case.
struct CaseRequest {
  int fd = -1;              ///< the descriptor of the answer's pipe in the child
  OutputHandling output;    ///< what becomes of what the case writes
  bool note_given = false;  ///< a notice of the run has shown the backtrace note already
  std::string name;         ///< the case's exact name
};

/// "FD:CNK:NAME": FD in decimal, then C (capture), N (note given) and K (keep the
/// output of a pass), each "1" or "0", then the name.
std::string encode_request(const CaseRequest& request);

/// Reads a value written by `encode_request`; nullopt when `text` is not one.
std::optional<CaseRequest> decode_request(std::string_view text);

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

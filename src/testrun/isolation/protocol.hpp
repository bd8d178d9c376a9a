#pragma once
// How the runner and the process it starts for one case talk: the case is named in
// the child's environment, and the child answers over a pipe once, at its end. What
// the case writes takes other ways (see the launcher): the answer carries none of it.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "testrun/reporters/run_events.hpp"

namespace corvane::testrun {

/// Set only in a case's child process, to an encoded `CaseRequest`.
inline constexpr const char* isolated_case_variable = "TESTRUN_ISOLATED_CASE";

/// What the runner asks of the process it starts for one case.
struct CaseRequest {
  int fd = -1;              ///< the descriptor of the answer's pipe in the child
  bool note_given = false;  ///< a notice of the run has shown the backtrace note already
  long runner = 0;          ///< the runner's process id, which the child ends with
  std::string name;         ///< the case's exact name
};

/// "FD:N:PID:NAME": FD in decimal, N "1" when the note was given and "0" otherwise,
/// the runner's process id in decimal, then the name.
std::string encode_request(const CaseRequest& request);

/// Reads a value written by `encode_request`; nullopt when `text` is not one.
std::optional<CaseRequest> decode_request(std::string_view text);

/// The child's answer begins with one of three tags. A result (this tag) says where it
/// ends, each of its fields being a line or a counted text, and nothing follows it. A
/// thread failure (`thread_failure_tag`) is one line. A crash report (the crash guard's
/// `crash_tag`) is written by a process that is ending, and runs to that end.
inline constexpr char result_tag = 'R';

/// The child could not start the case's thread: the tag, the error number, a line end.
inline constexpr char thread_failure_tag = 'S';

/// What a child says about its case, besides the output.
struct CaseAnswer {
  CaseOutcome outcome = CaseOutcome::Failed;
  bool gave_backtrace_note = false;  ///< the output's notice carries the note
  std::chrono::nanoseconds elapsed{};
  std::optional<FailureDetail> failure;
  std::optional<std::string> skip_reason;  ///< the case skipped itself (outcome `Ignored`)
};

/// The tag and the head of a result.
std::string encode_result(const CaseAnswer& answer);

/// Reads a result written by `encode_result` from the start of `text`. Nullopt when
/// `text` does not begin with a whole one.
std::optional<CaseAnswer> decode_result(std::string_view text);

/// The answer of a child whose case's thread did not start for `error`.
std::string encode_thread_failure(int error);

/// The error number of an answer written by `encode_thread_failure`, or nullopt.
std::optional<int> decode_thread_failure(std::string_view text);

}  // namespace corvane::testrun

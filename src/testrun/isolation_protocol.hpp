#pragma once
// How the runner and the process it starts for one case talk: the case is named in
// the child's environment, and the child answers over a pipe once, at its end.

#include <string_view>

namespace testrun {

/// Set only in a case's child process: "FD:CNK:NAME", where FD is the pipe's
/// descriptor in the child, and C, N and K are each "1" or "0": C for output being
/// captured, N for the backtrace note being shown already, K for the output of a
/// passed case being wanted. NAME is the case's exact name.
inline constexpr const char* isolated_case_variable = "TESTRUN_ISOLATED_CASE";

/// The child's answer begins with one of these and runs to the end of the pipe.
/// A result is followed by the outcome, a byte telling whether the output carries the
/// backtrace note, then the captured output.
inline constexpr char result_tag = 'R';
/// Written by the crash guard: what the case captured so far and perhaps why it ended.
inline constexpr char crash_tag = 'C';

inline constexpr char passed_byte = 'P';
inline constexpr char failed_byte = 'F';
inline constexpr char note_byte = 'N';
inline constexpr char no_note_byte = '-';

}  // namespace testrun

#pragma once
// The notice that tells where and why a thread failed.

#include <string>
#include <string_view>
#include <vector>

#include "testrun/case.hpp"

namespace corvane::testrun {

/// The note that follows the first notice of a process when backtraces are off.
inline constexpr std::string_view backtrace_note =
    "note: run with `TESTRUN_BACKTRACE=1` environment variable to display a backtrace\n";

/// What one notice says.
struct FailureReport {
  std::string_view thread_name;
  long thread_id = 0;
  SourcePosition where;
  std::string_view message;
  const std::vector<void*>* backtrace = nullptr;  ///< null: none was taken
};

/// The notice text: a line end, the "thread '...' (...) panicked at ...:" line, the
/// message, then the backtrace when backtraces are on, or else the note when this
/// is the first notice of the process.
std::string failure_notice(const FailureReport& report);

/// Writes the same notice to `fd` without allocating (unless it carries a backtrace):
/// for a process made by fork() from one with other threads, where an allocator lock
/// may be held by a thread that did not come along.
void write_failure_notice(const FailureReport& report, int fd);

/// Claims the backtrace note for a notice written elsewhere (by a case's own process):
/// true when no notice of this process had it yet, which this call changes.
bool claim_backtrace_note();

/// True once a notice of this process carried the backtrace note, or it was claimed.
bool backtrace_note_given();

/// The calling thread's name as notices show it: the full case name on a case
/// thread (the system keeps only 15 bytes of it), "main" elsewhere.
std::string_view current_thread_name();

/// Sets what `current_thread_name` returns on the calling thread.
void name_current_thread(std::string_view name);

}  // namespace corvane::testrun

#pragma once
// The report written when the process ends before the run finished: why, the cases
// that were running, and what each of them (and each of their helper threads) had
// captured so far. Written from signal handlers and exit hooks, so it allocates nothing
// and uses only async-signal-safe calls.

#include <cstdint>
#include <optional>
#include <string_view>

#include "testrun/session/run_session.hpp"

namespace corvane::testrun {

/// The first byte of a report for `ReportAudience::Parent`, so that the parent tells it
/// from the result a case's process sends when it finishes: what the case captured so
/// far follows, and perhaps why its process ended.
inline constexpr char crash_tag = 'C';

/// Why the process is ending, in pieces written one after the other in the order they
/// are declared, so that a number or an exception's text needs no formatting first.
struct Reason {
  std::string_view lead{};            ///< "signal ", "exit(", "std::terminate (what(): "
  std::optional<long long> number{};  ///< a signal's number or an exit status
  std::string_view between{};         ///< what stands between the number and `detail`
  std::string_view detail{};          ///< a signal's description, an exception's text
  std::string_view close{};           ///< closes what `lead` opened
  /// Set when the pieces above carry text of the case's: what a document says instead.
  std::string_view summary{};
};

/// What the runner that started this process is told besides the output: nothing more
/// when how the process ends (a signal, an exit status) says why, the reason otherwise.
enum class ParentNeeds : std::uint8_t { OutputOnly, OutputAndReason };

/// Writes the report on the session's crash descriptor, laid out for its audience; for
/// the console, the session's document (if any) then completes its own report.
/// `ending_case`, the case whose thread (its own, or another it started) ended the
/// process, is named first; null when no thread of a case did (a signal sent from
/// outside).
void write_crash_report(const RunSession& session, const Reason& reason, ParentNeeds parent_needs,
                        const CaseDescriptor* ending_case) noexcept;

/// The system's description of signal `number` ("Segmentation fault"), or "unknown signal".
std::string_view signal_description(int number);

}  // namespace corvane::testrun

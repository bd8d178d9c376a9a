#pragma once
// What a run tells its listeners, and the listener interface the formats implement.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "testrun/case.hpp"
#include "testrun/reporters/case_output.hpp"

namespace corvane::testrun {

/// How a case ended.
enum class CaseOutcome : std::uint8_t { Passed, Failed, Ignored };

/// A selected case, and whether it is run or only reported as ignored.
struct SelectedCase {
  const CaseDescriptor* descriptor = nullptr;
  bool run = true;
};

/// The selected cases of a `--list` run, in registry order.
struct CasesListed {
  std::span<const SelectedCase> cases;
};

/// A run is about to start its first case.
struct SuiteStarted {
  std::size_t selected = 0;  ///< cases that will be reported, ignored ones included
  std::size_t threads = 1;   ///< cases that may run at once
  std::optional<std::uint64_t> shuffle_seed;  ///< set when the cases start in shuffled order
};

/// Why a case failed, for formats that show it apart from the captured output.
struct FailureDetail {
  std::string message;  ///< the failure message, or the runner's note when there is none
  std::string path;     ///< where the check that stopped the case stands
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string notice;  ///< the whole failure notice as the console shows it

  /// A failure that can point only at the case's declaration: no check stopped it, or
  /// the place of the one that did is gone.
  static FailureDetail at_declaration(const CaseDescriptor& descriptor, std::string message,
                                      std::string notice) {
    const SourcePosition where = descriptor.declared_at();
    return {std::move(message), std::string(where.path), where.line, where.column,
            std::move(notice)};
  }
};

/// A case has ended (or was reported ignored without running).
struct CaseFinished {
  const CaseDescriptor* descriptor = nullptr;
  CaseOutcome outcome = CaseOutcome::Passed;
  CaseOutput output;                     ///< captured bytes, as written; empty without capture
  std::chrono::nanoseconds elapsed{};    ///< time spent in the body; zero for ignored cases
  std::optional<FailureDetail> failure;  ///< set for every failed case
  /// Set when the case skipped itself while it ran (its outcome is then `Ignored`).
  std::optional<std::string> skip_reason;

  /// Why an ignored case did not run or did not finish: its own skip's reason, or the
  /// reason its declaration gives.
  std::optional<std::string_view> ignore_reason() const {
    if (skip_reason) {
      if (skip_reason->empty()) return std::nullopt;
      return *skip_reason;
    }
    return descriptor->ignore_message;
  }
};

/// The counts of a whole run.
struct SuiteFinished {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t filtered_out = 0;
  std::chrono::nanoseconds elapsed{};
};

/// Receives a run's events one at a time, always on the thread that runs the
/// scheduler, in the order they happen. A format overrides what it shows and
/// ignores the rest.
class RunListener {
 public:
  virtual ~RunListener() = default;
  /// Instead of a run, when the cases are only listed.
  virtual void cases_listed(const CasesListed& /*event*/) {}
  /// Before the first case; once per run.
  virtual void suite_started(const SuiteStarted& /*event*/) {}
  /// A case is handed out, in run order (ignored ones too, right before they end).
  virtual void case_started(const CaseDescriptor& /*descriptor*/) {}
  /// `descriptor` has been running for `running` and is still not done (said once).
  virtual void case_still_running(const CaseDescriptor& /*descriptor*/,
                                  std::chrono::seconds /*running*/) {}
  /// A case ended; cases end in the order they finish.
  virtual void case_finished(const CaseFinished& /*event*/) {}
  /// After the last case; once per run.
  virtual void suite_finished(const SuiteFinished& /*event*/) {}
  /// The process is ending before the run finished, because of `ending` (printable
  /// ASCII without markup characters: "signal 11 (Segmentation fault)"). Called at most
  /// once, on any thread, maybe inside a signal handler while another event is being
  /// handled: a format that owes a whole document writes it now from text it prepared
  /// before, with async-signal-safe calls only (no allocation, no locks).
  virtual void process_ending(std::string_view /*ending*/) const noexcept {}
  /// True when the listener can no longer do its job (its output failed); the run
  /// then starts no further case.
  virtual bool broken() const { return false; }
};

}  // namespace corvane::testrun

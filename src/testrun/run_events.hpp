#pragma once
// What a run tells its listeners, and the listener interface the formats implement.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "testrun/case.hpp"

namespace testrun {

/// How a case ended.
enum class CaseOutcome : std::uint8_t { Passed, Failed, Ignored };

/// A run is about to start its first case.
struct SuiteStarted {
  std::size_t selected = 0;  ///< cases that will be reported, ignored ones included
  std::size_t threads = 1;   ///< cases that may run at once
};

/// A case has ended (or was reported ignored without running).
struct CaseFinished {
  const CaseDescriptor* descriptor = nullptr;
  CaseOutcome outcome = CaseOutcome::Passed;
  std::string output;  ///< captured bytes, as written; empty without capture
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
/// scheduler, in the order they happen.
class RunListener {
 public:
  virtual ~RunListener() = default;
  /// Before the first case; once per run.
  virtual void suite_started(const SuiteStarted& event) = 0;
  /// A case is handed out, in registry order (ignored ones too, right before they end).
  virtual void case_started(const CaseDescriptor& descriptor) = 0;
  /// `descriptor` has been running for `running` and is still not done (said once).
  virtual void case_still_running(const CaseDescriptor& descriptor, std::chrono::seconds running) = 0;
  /// A case ended; cases end in the order they finish.
  virtual void case_finished(const CaseFinished& event) = 0;
  /// After the last case; once per run.
  virtual void suite_finished(const SuiteFinished& event) = 0;
  /// True when the listener can no longer do its job (its output failed); the run
  /// then starts no further case.
  virtual bool broken() const { return false; }
};

}  // namespace testrun

#pragma once
// Handing the selected cases out to threads and reporting them as they end.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "testrun/isolation/launcher.hpp"
#include "testrun/reporters/run_events.hpp"
#include "testrun/scheduling/selection.hpp"
#include "testrun/timing/time_thresholds.hpp"

namespace corvane::testrun {

/// How a run is carried out.
struct ScheduleSettings {
  std::size_t threads = 1;  ///< cases running at once, at least 1
  OutputHandling output;
  bool fail_fast = false;  ///< start no case after the first failure
  std::size_t filtered_out = 0;
  std::optional<std::uint64_t> shuffle_seed;  ///< told to listeners; the order is the caller's
  /// With `--ensure-time`: a passed case past its critical time is reported failed.
  std::optional<TimeThresholds> ensure_time;
  /// With several threads, a case still running after this long is reported once.
  std::chrono::milliseconds long_running{std::chrono::seconds(60)};
  /// When set, each case runs in a process of its own started by this launcher.
  const CaseProcessLauncher* isolation = nullptr;
  /// Cases run one after another on a long-lived thread per case running at once,
  /// renamed for each, instead of on a new thread each (TESTRUN_REUSE_THREADS).
  bool reuse_threads = false;
};

/// Runs `cases` in their order, each on a thread of its own named after the case (or,
/// with `reuse_threads`, on its slot's thread, named after it meanwhile),
/// up to `settings.threads` at once, and tells `listener` what happens. Returns
/// the summary it sent; blocks until every started case has ended.
SuiteFinished schedule_cases(std::span<const SelectedCase> cases, const ScheduleSettings& settings,
                             RunListener& listener);

}  // namespace corvane::testrun

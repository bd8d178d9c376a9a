#pragma once
// A run settled before its first case: every setting that the options and the
// environment decide together, read once, here, into the one value that the
// scheduler and the formats read.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "testrun/host/environment.hpp"
#include "testrun/isolation/settings.hpp"
#include "testrun/options/options.hpp"
#include "testrun/reporters/report_settings.hpp"
#include "testrun/scheduling/scheduler.hpp"
#include "testrun/scheduling/selection.hpp"

namespace corvane::testrun {

/// How one run goes.
struct SettledRun {
  Selection selection;  ///< this process's share of the cases, in the order they start
  /// What the scheduler reads; `schedule.isolation` is left to whoever starts the
  /// processes that `isolation` asks for.
  ScheduleSettings schedule;
  ReportSettings report;               ///< what the formats read
  std::optional<Isolation> isolation;  ///< set when each case runs in a process of its own
};

/// Why a run cannot start.
struct PlanFailure {
  /// A setting the runner cannot use stops the runner's own thread with a failure
  /// notice, as a failing check would; a file it cannot write is an error line.
  enum class Shown : std::uint8_t { AsNotice, AsError };
  Shown shown = Shown::AsNotice;
  std::string message;
};

/// What a plan needs to know of the process it runs in.
struct Surroundings {
  unsigned hardware_threads = 0;  ///< logical processors, 0 when the system does not say
  bool stdout_is_terminal = false;
  std::string suite_name;  ///< the program's file name
};

/// Settles the run of `selection`, checking in this order: the thread count, the
/// sharding (creating the shard status file when asked to), the time thresholds
/// (only with `--report-time` or `--ensure-time`), the isolation settings, the build
/// system's fail-fast switch and temporary directory (making it when missing); then
/// the shuffled order, capture and colour, which cannot fail.
std::variant<SettledRun, PlanFailure> settle_run(const Options& options,
                                                 const RunnerEnvironment& environment,
                                                 Selection selection,
                                                 const Surroundings& surroundings);

}  // namespace corvane::testrun

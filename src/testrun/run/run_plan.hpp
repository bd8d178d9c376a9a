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

/// TESTRUN_REPEAT: how many times the selection runs in this process, and whether the
/// runs stop after the first one in which a case failed. `N` or `N,until-failure`.
struct Repetition {
  std::uint64_t times = 1;
  bool until_failure = false;
};

/// How one run goes.
struct SettledRun {
  Selection selection;  ///< this process's share of the cases, in the order they start
  /// What the scheduler reads; `schedule.isolation` is left to whoever starts the
  /// processes that `isolation` asks for.
  ScheduleSettings schedule;
  ReportSettings report;               ///< what the formats read
  std::optional<Isolation> isolation;  ///< set when each case runs in a process of its own
  Repetition repetition;
  /// Shuffled with a seed of the command line's, which the repeated runs count up from;
  /// without one, each run draws a fresh seed.
  bool seed_given = false;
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
/// the repetition (TESTRUN_REPEAT); then the shuffled order, capture and colour, which
/// cannot fail.
std::variant<SettledRun, PlanFailure> settle_run(const Options& options,
                                                 const RunnerEnvironment& environment,
                                                 Selection selection,
                                                 const Surroundings& surroundings);

/// Makes `plan` the `index`th of its repeated runs (counted from 0, which is the plan
/// as settled): a shuffled run gets an order of its own, from the next seed.
void prepare_repeated_run(SettledRun& plan, std::uint64_t index);

}  // namespace corvane::testrun

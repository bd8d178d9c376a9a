#include "testrun/run/run_plan.hpp"

#include <utility>

#include "testrun/build_systems/sharding.hpp"
#include "testrun/files/make_directories.hpp"
#include "testrun/host/host_facts.hpp"
#include "testrun/options/thread_count.hpp"
#include "testrun/reporters/console_style.hpp"
#include "testrun/reporters/format_table.hpp"
#include "testrun/scheduling/shuffle.hpp"
#include "testrun/text_helpers/display_text.hpp"
#include "testrun/text_helpers/error_text.hpp"
#include "testrun/text_helpers/unsigned_number.hpp"
#include "testrun/timing/time_thresholds.hpp"

namespace corvane::testrun {
namespace {

PlanFailure notice(std::string message) {
  return {PlanFailure::Shown::AsNotice, std::move(message)};
}

// Leaves this process's shard of `selection`, and tells the caller that sharding was
// understood when it asked to be told.
std::optional<PlanFailure> take_shard(Selection& selection, const RunnerEnvironment& environment) {
  const auto shard = resolve_shard(environment.shards);
  if (const auto* bad = std::get_if<BadShard>(&shard)) return notice(bad->message);
  if (const auto& own = std::get<std::optional<Shard>>(shard))
    selection = shard_selection(selection, *own);
  // The one file written without --logfile, and only because the caller asked for it.
  if (environment.shard_status_file) {
    if (const int error = touch_shard_status_file(*environment.shard_status_file)) {
      return PlanFailure{PlanFailure::Shown::AsError,
                         "cannot write the shard status file '" +
                             display_text(*environment.shard_status_file) +
                             "': " + error_text(error)};
    }
  }
  return std::nullopt;
}

// The console shows the output of passes only on request, and a pass turns into a
// failure only under --ensure-time; otherwise a large one never has to be read back
// into memory. A document that holds every case's output says so in its format's row.
// A build system's JUnit file, there in every run it makes, does without it: its log
// holds the console, and a chatty passing case must not cost its output's size in memory.
bool keeps_passed_output(const Options& options) {
  return options.show_output || options.ensure_time ||
         format_entry(options.format).keeps_passed_output;
}

// "1" asks for it, "0" does not, as with the runner's own switches.
std::variant<bool, PlanFailure> runner_fail_fast(const RunnerEnvironment& environment) {
  if (!environment.runner_fail_fast || *environment.runner_fail_fast == "0") return false;
  if (*environment.runner_fail_fast == "1") return true;
  return notice(std::string(runner_fail_fast_variable) + " is `" +
                display_text(*environment.runner_fail_fast) + "`, should be 0 or 1");
}

// The folder a build system gave the test is made when missing and must take files.
std::optional<PlanFailure> prepare_temporary_directory(const RunnerEnvironment& environment) {
  if (!environment.temporary_directory_required) return std::nullopt;
  const int error = make_directories(environment.temporary_directory);
  if (error == 0) return std::nullopt;
  return PlanFailure{PlanFailure::Shown::AsError,
                     "cannot use the temporary directory '" +
                         display_text(environment.temporary_directory) + "' (" +
                         test_tmpdir_variable + "): " + error_text(error)};
}

// "N" or "N,until-failure", N a positive whole number. A JUnit document on standard
// output is one document, which several runs cannot share.
std::variant<Repetition, PlanFailure> read_repetition(const Options& options,
                                                      const RunnerEnvironment& environment) {
  if (!environment.repeat) return Repetition{};
  constexpr std::string_view until_failure = ",until-failure";
  std::string_view value = *environment.repeat;
  Repetition repetition;
  if (value.ends_with(until_failure)) {
    repetition.until_failure = true;
    value.remove_suffix(until_failure.size());
  }
  const auto times = read_unsigned(value);
  const auto* count = std::get_if<std::uint64_t>(&times);
  if (count == nullptr || *count == 0) {
    return notice(std::string(repeat_variable) + " is `" + display_text(*environment.repeat) +
                  "`, should be a positive integer, or one followed by `,until-failure`");
  }
  repetition.times = *count;
  if (repetition.times > 1 && options.format == OutputFormat::Junit) {
    return notice(std::string(repeat_variable) + " is `" + display_text(*environment.repeat) +
                  "`, but the JUnit document of --format junit is one run's; XML_OUTPUT_FILE "
                  "keeps the last run's");
  }
  return repetition;
}

}  // namespace

void prepare_repeated_run(SettledRun& plan, std::uint64_t index) {
  if (index == 0 || !plan.schedule.shuffle_seed) return;
  const std::uint64_t seed = plan.seed_given ? *plan.schedule.shuffle_seed + 1 : fresh_seed();
  shuffle_cases(plan.selection.cases, seed);
  plan.schedule.shuffle_seed = seed;
}

std::variant<SettledRun, PlanFailure> settle_run(const Options& options,
                                                 const RunnerEnvironment& environment,
                                                 Selection selection,
                                                 const Surroundings& surroundings) {
  SettledRun plan;
  const auto threads = resolve_thread_count(options.test_threads, environment.threads,
                                            surroundings.hardware_threads);
  if (const auto* bad = std::get_if<BadThreadCount>(&threads)) return notice(bad->message);
  plan.selection = std::move(selection);
  if (auto failure = take_shard(plan.selection, environment)) return *std::move(failure);

  std::optional<TimeThresholds> thresholds;
  if (options.report_time || options.ensure_time) {
    const auto read = read_time_thresholds(environment);
    if (const auto* bad = std::get_if<BadTimeThresholds>(&read)) return notice(bad->message);
    thresholds = std::get<TimeThresholds>(read);
  }
  const auto isolation = resolve_isolation(environment, options.force_run_in_process);
  if (const auto* bad = std::get_if<BadIsolationSetting>(&isolation)) return notice(bad->message);
  plan.isolation = std::get<std::optional<Isolation>>(isolation);
  const auto fail_fast = runner_fail_fast(environment);
  if (const auto* bad = std::get_if<PlanFailure>(&fail_fast)) return *bad;
  if (auto failure = prepare_temporary_directory(environment)) return *std::move(failure);
  const auto repetition = read_repetition(options, environment);
  if (const auto* bad = std::get_if<PlanFailure>(&repetition)) return *bad;
  plan.repetition = std::get<Repetition>(repetition);
  plan.seed_given = options.shuffle_seed.has_value();

  std::optional<std::uint64_t> seed = options.shuffle_seed;
  if (!seed && options.shuffle) seed = fresh_seed();
  if (seed) shuffle_cases(plan.selection.cases, *seed);

  const bool capture = !options.no_capture && !environment.no_capture;
  ScheduleSettings& schedule = plan.schedule;
  schedule.threads = std::get<std::size_t>(threads);
  schedule.reuse_threads = environment.reuse_threads;
  schedule.output = {.capture = capture,
                     .keep_passed_output = keeps_passed_output(options),
                     .spill = {.directory = environment.temporary_directory}};
  schedule.fail_fast = options.fail_fast || std::get<bool>(fail_fast);
  schedule.filtered_out = plan.selection.filtered_out;
  schedule.shuffle_seed = seed;
  if (options.ensure_time) schedule.ensure_time = thresholds;

  ReportSettings& report = plan.report;
  report.style = ConsoleStyle(
      use_colour(options.color, surroundings.stdout_is_terminal, capture, environment));
  report.show_output = options.show_output;
  if (options.report_time) report.report_time = thresholds;
  report.suite_name = surroundings.suite_name;
  return plan;
}

}  // namespace corvane::testrun

/*
 * Takes a suite from its command line to an exit status. Both entry points hand run_suite_with two
 * ways to reach the cases, a lookup by name and a source of the whole registry. It takes hold of
 * the run session first and lets a case's own process finish before any option is read. Otherwise
 * the options are read, the registry is checked and the cases are selected, then either listed or
 * passed to run_selected_cases, which settles a plan and carries it out. A stage that cannot go on
 * returns its exit status at once.
 */
#include "testrun/runner.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testrun/failures/crash_guard.hpp"
#include "testrun/failures/failure_notice.hpp"
#include "testrun/files/output_writer.hpp"
#include "testrun/files/report_descriptors.hpp"
#include "testrun/host/environment.hpp"
#include "testrun/isolation/child.hpp"
#include "testrun/options/help.hpp"
#include "testrun/options/options.hpp"
#include "testrun/processes/exit_status.hpp"
#include "testrun/reporters/format_table.hpp"
#include "testrun/reporters/logfile_report.hpp"
#include "testrun/reporters/report_settings.hpp"
#include "testrun/run/carry_out.hpp"
#include "testrun/run/refusal.hpp"
#include "testrun/run/run_plan.hpp"
#include "testrun/running/case_threads.hpp"
#include "testrun/scheduling/registry_order.hpp"
#include "testrun/scheduling/selection.hpp"
#include "testrun/session/run_session.hpp"
#include "testrun/text_helpers/display_text.hpp"
#include "testrun/text_helpers/error_text.hpp"
#include "testrun/threads/backtrace.hpp"
#include "testrun/threads/platform_thread.hpp"
#include "text/utf8.hpp"

namespace corvane::testrun {
namespace {

// Ends with a line end so that it never runs into the first line of a listing.
constexpr std::string_view logfile_warning = "warning: `--logfile` is deprecated\n";

// The runner's own thread fails the way a case does, with a notice that points
// at the check that stopped it.
int stop_main_thread(const ReportDescriptors& descriptors, std::string_view message,
                     std::uint32_t line = __builtin_LINE()) {
  std::vector<void*> backtrace;
  if (backtraces_enabled()) backtrace = capture_backtrace();
  // As a default argument, __builtin_LINE() gives the line of the call, so the notice points at
  // the caller and not at this function. The path is spelled out here and has to follow the file
  // if it moves.
  write_all(descriptors.err(), failure_notice({.thread_name = current_thread_name(),
                                               .thread_id = current_thread_id(),
                                               .where = {"src/testrun/runner.cpp", line, 5},
                                               .message = message,
                                               .backtrace = &backtrace}));
  return failure_exit_status;
}

// The warning goes where it cannot corrupt a machine-readable document.
bool warn_about_logfile(const ReportDescriptors& descriptors, const Options& options,
                        OutputWriter& out) {
  // False means that writing through `out` failed and the caller must stop; with no log file asked
  // for there is nothing to write, which counts as success.
  if (!options.logfile) return true;
  if (format_entry(options.format).machine_readable) {
    write_all(descriptors.err(), logfile_warning);
    return true;
  }
  return out.write(logfile_warning);
}

// The program's file name; "tests" when it has none.
std::string suite_name(std::string_view program) {
  std::string_view path = program;
  // "build/bin/unit" becomes "unit" and "unit" stays whole; "bin/" leaves nothing, so it takes the
  // fallback below.
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos)
    path.remove_prefix(slash + 1);
  return path.empty() ? "tests" : ::corvane::text::repair_utf8(path);
}

int run_selected_cases(RunSession& session, ReportDescriptors& descriptors, const Options& options,
                       Selection selection, const RunnerEnvironment& environment,
                       std::string_view program) {
  OutputWriter out(descriptors.out(), stdout);
  std::optional<LogfileOutput> log;
  if (options.logfile) {
    // Written before the log file is opened, so a failed write returns with the log untouched.
    if (!warn_about_logfile(descriptors, options, out)) return output_failed(descriptors, out);
    log.emplace(*options.logfile);
    if (log->file.error() != 0)
      return refuse_log_file(descriptors, *options.logfile, error_text(log->file.error()));
  }

  // hardware_concurrency() may be 0 when the count is unknown, and it is passed on as it is.
  // isatty gives 1 only for a terminal, so a pipe, a file or an error all read as false.
  auto planned = settle_run(
      options, environment, std::move(selection),
      {std::thread::hardware_concurrency(), ::isatty(descriptors.out()) == 1, suite_name(program)});
  if (const auto* failure = std::get_if<PlanFailure>(&planned)) {
    return failure->shown == PlanFailure::Shown::AsNotice
               ? stop_main_thread(descriptors, failure->message)
               : refuse(descriptors, failure->message);
  }
  // Refers into `planned`, which therefore has to live until carry_out_run returns. The failure
  // has to be ruled out first, or std::get would throw.
  SettledRun& plan = std::get<SettledRun>(planned);
  return carry_out_run(session, descriptors, options, plan, out, log ? &*log : nullptr, environment,
                       program);
}

// A case's own process finds its case with `find` and never asks for the registry.
int run_suite_with(int argc, const char* const* argv, const CaseLookup& find,
                   const std::function<std::span<const CaseDescriptor>()>& sorted_registry) {
  const WriteFailuresAsErrors write_failures_as_errors;
  // Before any case can start a thread.
  prepare_case_threads();
  const RunnerEnvironment environment = read_environment();
  const SessionHold hold(environment.backtrace);
  RunSession* const session = hold.get();
  // `descriptors` does not exist yet at this point, so the refusal gets a temporary of its own.
  if (session == nullptr) return refuse(ReportDescriptors(), RunSession::overlapping_run);
  // The test is on the optional, not on the number: a status of 0 also ends the call here, and
  // only an empty result goes on to the registry.
  if (const std::optional<int> status = run_as_isolated_child(find, *session)) return *status;
  const std::span<const CaseDescriptor> registry = sorted_registry();
  ReportDescriptors descriptors;

  std::vector<std::string_view> args;
  // A null argument becomes an empty one, since a string_view cannot be made from null; it still
  // keeps its place. The views borrow the text of `argv`.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  const ReadOutcome outcome = read_options(args, environment.development_channel);

  if (const auto* refusal = std::get_if<Refusal>(&outcome))
    return refuse(descriptors, refusal->message);
  // Answered before the registry checks, so help is shown even for a registry that would be
  // refused.
  if (std::holds_alternative<HelpRequested>(outcome)) {
    const std::string program = argc > 0 && argv[0] != nullptr ? display_text(argv[0]) : "...";
    OutputWriter out(descriptors.out(), stdout);
    return out.write(help_text(program)) ? 0 : output_failed(descriptors, out);
  }
  const Options& options = std::get<Options>(outcome);
  // Byte order puts "Zeta" before "alpha", because Z is 0x5A and a is 0x61.
  if (const std::optional<std::string> refusal = registry_order_refusal(registry)) {
    return refuse(descriptors, *refusal);
  }
  if (const std::optional<std::string> refusal = tag_refusal(registry))
    return refuse(descriptors, *refusal);

  Selection selection =
      select_cases(registry, options, read_test_only(environment.test_only.value_or("")),
                   read_tag_filter(environment.tags.value_or("")));
  if (options.bench && !options.test) {
    // No case is a benchmark, so a benchmark run leaves every case out.
    selection.cases.clear();
    // Set, not added to: if filters had already dropped 4 of 10 cases, the count becomes 10, not
    // 14.
    selection.filtered_out = registry.size();
  }
  if (options.list) {
    // A listing has no results to log, so the log file is left alone.
    OutputWriter out(descriptors.out(), stdout);
    if (!warn_about_logfile(descriptors, options, out)) return output_failed(descriptors, out);
    // The reporter is gone by the end of this statement, while `out` lives on and tells below
    // whether the listing was written.
    format_entry(options.format).make(out, ReportSettings{})->cases_listed({selection.cases});
    return out.failed() ? output_failed(descriptors, out) : 0;
  }
  return run_selected_cases(*session, descriptors, options, std::move(selection), environment,
                            argc > 0 && argv[0] != nullptr ? argv[0] : "");
}

}  // namespace

int run_suite(int argc, const char* const* argv, std::span<const CaseDescriptor> registry) {
  return run_suite_with(
      argc, argv,
      [registry](std::string_view name) -> const CaseDescriptor* {
        // A scan works in any order. That matters because a case's own process uses this lookup
        // before registry_order_refusal has run.
        const auto found =
            std::find_if(registry.begin(), registry.end(),
                         [&](const CaseDescriptor& entry) { return entry.name == name; });
        return found == registry.end() ? nullptr : &*found;
      },
      [registry] { return registry; });
}

namespace detail {

// The function pointers are wrapped, not called, so `sorted` does no work in a case's own process.
int run_suite_of(int argc, const char* const* argv, const CaseDescriptor* (*find)(std::string_view),
                 std::span<const CaseDescriptor> (*sorted)()) {
  return run_suite_with(argc, argv, find, sorted);
}

}  // namespace detail

}  // namespace corvane::testrun

#include "testrun/runner.hpp"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testrun/build_systems/junit_file.hpp"
#include "testrun/build_systems/premature_exit_file.hpp"
#include "testrun/failures/crash_guard.hpp"
#include "testrun/failures/failure_notice.hpp"
#include "testrun/files/output_writer.hpp"
#include "testrun/files/report_descriptors.hpp"
#include "testrun/host/environment.hpp"
#include "testrun/isolation/child.hpp"
#include "testrun/isolation/launcher.hpp"
#include "testrun/options/help.hpp"
#include "testrun/options/options.hpp"
#include "testrun/planning/run_plan.hpp"
#include "testrun/processes/child_processes.hpp"
#include "testrun/processes/exit_status.hpp"
#include "testrun/reporters/format_table.hpp"
#include "testrun/reporters/listener_group.hpp"
#include "testrun/reporters/logfile_report.hpp"
#include "testrun/reporters/report_settings.hpp"
#include "testrun/running/stream_routing.hpp"
#include "testrun/scheduling/registry_order.hpp"
#include "testrun/scheduling/scheduler.hpp"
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

int refuse(const ReportDescriptors& descriptors, std::string_view message) {
  write_all(descriptors.err(), "error: " + std::string(message) + "\n");
  return failure_exit_status;
}

int output_failed(const ReportDescriptors& descriptors, const OutputWriter& out) {
  return refuse(descriptors, "io error when listing tests: " + out.error_description());
}

// A closed pipe must be an error we report, not a signal that ends the process. An
// empty handler rather than SIG_IGN: writes fail with EPIPE all the same, but programs
// that cases start get the default back on exec, where an ignore would be inherited.
void on_broken_pipe(int) {}

class BrokenPipeAsError {
 public:
  BrokenPipeAsError() {
    struct sigaction quiet {};
    quiet.sa_handler = on_broken_pipe;
    quiet.sa_flags = SA_RESTART;
    ::sigemptyset(&quiet.sa_mask);
    ::sigaction(SIGPIPE, &quiet, &previous_);
  }
  ~BrokenPipeAsError() { ::sigaction(SIGPIPE, &previous_, nullptr); }
  BrokenPipeAsError(const BrokenPipeAsError&) = delete;
  BrokenPipeAsError& operator=(const BrokenPipeAsError&) = delete;

 private:
  struct sigaction previous_ {};
};

// The runner's own thread fails the way a case does, with a notice that points
// at the check that stopped it.
int stop_main_thread(const ReportDescriptors& descriptors, std::string_view message,
                     std::uint32_t line = __builtin_LINE()) {
  std::vector<void*> backtrace;
  if (backtraces_enabled()) backtrace = capture_backtrace();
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
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos)
    path.remove_prefix(slash + 1);
  return path.empty() ? "tests" : ::corvane::text::repair_utf8(path);
}

// `--logfile`: the file, the writer to it and the format that fills it.
struct Log {
  explicit Log(const std::string& path) : file(path), writer(file.fd()), report(writer) {}
  LogFile file;
  OutputWriter writer;
  LogfileReport report;
};

int refuse_log_file(const ReportDescriptors& descriptors, const std::string& path,
                    const std::string& why) {
  return refuse(descriptors, "cannot write the log file '" + display_text(path) + "': " + why);
}

// What cases leave running, or what comes back to the runner when a case's process
// ends before its own children (see child_processes), is ended once the cases are
// over; children the program had before the run are its own, and stay.
class LeftBehind {
 public:
  LeftBehind() : before_(children_of_this_process()), took_in_orphans_(take_in_orphans()) {
    start_ending_orphans(before_);
  }
  ~LeftBehind() {
    stop_ending_orphans();
    end_children(before_);
    take_in_orphans(took_in_orphans_);
  }
  LeftBehind(const LeftBehind&) = delete;
  LeftBehind& operator=(const LeftBehind&) = delete;

 private:
  std::vector<pid_t> before_;
  bool took_in_orphans_;
};

int refuse_file_of(const ReportDescriptors& descriptors, const char* variable,
                   std::string_view what, const std::string& path, const std::string& why) {
  return refuse(descriptors, "cannot write the " + std::string(what) + " '" + display_text(path) +
                                 "' (" + variable + "): " + why);
}

// The runner ends on its own terms, so the file that says otherwise goes.
int ended_normally(const ReportDescriptors& descriptors,
                   const std::optional<PrematureExitFile>& premature_exit, int status) {
  if (!premature_exit) return status;
  if (const int error = premature_exit->remove()) {
    return refuse(descriptors, "cannot remove the premature exit file '" +
                                   display_text(premature_exit->path()) + "' (" +
                                   premature_exit_file_variable + "): " + error_text(error));
  }
  return status;
}

// Output capture, the crash guard and the table of isolated cases' process groups stand
// around the cases, and nothing else. A document that standard output holds alone
// keeps it while they run: what cases write to descriptor 1 goes to standard error.
SuiteFinished schedule_under_guard(RunSession& session, const SettledRun& plan,
                                   RunListener& listener, ReportDescriptors& descriptors,
                                   bool standard_output_for_the_report_alone) {
  const LeftBehind left_behind;
  const std::size_t at_once =
      std::clamp<std::size_t>(plan.selection.cases.size(), 1, plan.schedule.threads);
  if (standard_output_for_the_report_alone) descriptors.divert_standard_output();
  std::optional<OutputCapture> routing;
  if (plan.schedule.output.capture) routing.emplace();
  if (plan.schedule.isolation != nullptr) session.groups.prepare(at_once);
  const CrashGuard guard(session, at_once, ReportAudience::Console, descriptors.err(), &listener);
  const SuiteFinished summary = schedule_cases(plan.selection.cases, plan.schedule, listener);
  descriptors.restore_standard_output();
  return summary;
}

int run_selected_cases(RunSession& session, ReportDescriptors& descriptors, const Options& options,
                       Selection selection, const RunnerEnvironment& environment,
                       std::string_view program) {
  OutputWriter out(descriptors.out(), stdout);
  std::optional<Log> log;
  if (options.logfile) {
    if (!warn_about_logfile(descriptors, options, out)) return output_failed(descriptors, out);
    log.emplace(*options.logfile);
    if (log->file.error() != 0)
      return refuse_log_file(descriptors, *options.logfile, error_text(log->file.error()));
  }

  auto planned = settle_run(
      options, environment, std::move(selection),
      {std::thread::hardware_concurrency(), ::isatty(descriptors.out()) == 1, suite_name(program)});
  if (const auto* failure = std::get_if<PlanFailure>(&planned)) {
    return failure->shown == PlanFailure::Shown::AsNotice
               ? stop_main_thread(descriptors, failure->message)
               : refuse(descriptors, failure->message);
  }
  SettledRun& plan = std::get<SettledRun>(planned);
  std::optional<CaseProcessLauncher> launcher;
  if (plan.isolation) launcher.emplace(*plan.isolation, std::string(program));
  plan.schedule.isolation = launcher ? &*launcher : nullptr;
  plan.schedule.output.notice_fd = descriptors.err();
  std::optional<JunitFile> junit_file;
  if (environment.xml_output_file) {
    junit_file.emplace(*environment.xml_output_file, plan.report);
    if (junit_file->failed()) {
      return refuse_file_of(descriptors, xml_output_file_variable, "JUnit file",
                            *environment.xml_output_file, junit_file->error_description());
    }
  }
  std::optional<PrematureExitFile> premature_exit;
  if (environment.premature_exit_file) {
    premature_exit.emplace(*environment.premature_exit_file);
    if (const int error = premature_exit->error()) {
      return refuse_file_of(descriptors, premature_exit_file_variable, "premature exit file",
                            *environment.premature_exit_file, error_text(error));
    }
  }

  const std::unique_ptr<RunListener> report = format_entry(options.format).make(out, plan.report);
  ListenerGroup listeners;
  listeners.add(*report);
  if (log) listeners.add(log->report);
  // One more document the crash guard completes when the process ends first.
  if (junit_file) listeners.add(*junit_file);
  SuiteFinished summary;
  try {
    summary = schedule_under_guard(session, plan, listeners, descriptors,
                                   format_entry(options.format).machine_readable);
  } catch (const std::exception& error) {
    // A format that cannot go on (its allocations failed) leaves nothing trustworthy to
    // finish the report with; the scheduler has let go of every case by now.
    return ended_normally(descriptors, premature_exit,
                          refuse(descriptors, "the report failed (" + display_text(error.what()) +
                                                  "); the run stopped"));
  }
  if (out.failed())
    return ended_normally(descriptors, premature_exit, output_failed(descriptors, out));
  if (log && log->writer.failed()) {
    return ended_normally(
        descriptors, premature_exit,
        refuse_log_file(descriptors, *options.logfile, log->writer.error_description()));
  }
  if (junit_file && junit_file->failed()) {
    return ended_normally(
        descriptors, premature_exit,
        refuse_file_of(descriptors, xml_output_file_variable, "JUnit file",
                       *environment.xml_output_file, junit_file->error_description()));
  }
  return ended_normally(descriptors, premature_exit, summary.failed == 0 ? 0 : failure_exit_status);
}

}  // namespace

int run_suite(int argc, const char* const* argv, std::span<const CaseDescriptor> registry) {
  const BrokenPipeAsError broken_pipe_as_error;
  const RunnerEnvironment environment = read_environment();
  const std::unique_ptr<RunSession> session = RunSession::open(environment.backtrace);
  if (session == nullptr) return refuse(ReportDescriptors(), RunSession::overlapping_run);
  if (const std::optional<int> status = run_as_isolated_child(registry, *session)) return *status;
  ReportDescriptors descriptors;

  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  const ReadOutcome outcome = read_options(args, environment.development_channel);

  if (const auto* refusal = std::get_if<Refusal>(&outcome))
    return refuse(descriptors, refusal->message);
  if (std::holds_alternative<HelpRequested>(outcome)) {
    const std::string program = argc > 0 && argv[0] != nullptr ? display_text(argv[0]) : "...";
    OutputWriter out(descriptors.out(), stdout);
    return out.write(help_text(program)) ? 0 : output_failed(descriptors, out);
  }
  const Options& options = std::get<Options>(outcome);
  if (const std::optional<std::string> refusal = registry_order_refusal(registry)) {
    return refuse(descriptors, *refusal);
  }

  Selection selection =
      select_cases(registry, options, read_test_only(environment.test_only.value_or("")));
  if (options.bench && !options.test) {
    // No case is a benchmark, so a benchmark run leaves every case out.
    selection.cases.clear();
    selection.filtered_out = registry.size();
  }
  if (options.list) {
    // A listing has no results to log, so the log file is left alone.
    OutputWriter out(descriptors.out(), stdout);
    if (!warn_about_logfile(descriptors, options, out)) return output_failed(descriptors, out);
    format_entry(options.format).make(out, ReportSettings{})->cases_listed({selection.cases});
    return out.failed() ? output_failed(descriptors, out) : 0;
  }
  return run_selected_cases(*session, descriptors, options, std::move(selection), environment,
                            argc > 0 && argv[0] != nullptr ? argv[0] : "");
}

}  // namespace corvane::testrun

#include "testrun/run/carry_out.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "testrun/build_systems/protocol_files.hpp"
#include "testrun/failures/crash_guard.hpp"
#include "testrun/isolation/launcher.hpp"
#include "testrun/processes/child_processes.hpp"
#include "testrun/processes/exit_status.hpp"
#include "testrun/reporters/format_table.hpp"
#include "testrun/reporters/listener_group.hpp"
#include "testrun/run/refusal.hpp"
#include "testrun/running/stream_routing.hpp"
#include "testrun/scheduling/scheduler.hpp"
#include "testrun/text_helpers/display_text.hpp"

namespace corvane::testrun {
namespace {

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
  SuiteFinished summary;
  {
    // Gone before anything the guard's handlers read is put back.
    const CrashGuard guard(session, at_once, ReportAudience::Console, descriptors.err(), &listener);
    summary = schedule_cases(plan.selection.cases, plan.schedule, listener);
  }
  descriptors.restore_standard_output();
  return summary;
}

}  // namespace

int carry_out_run(RunSession& session, ReportDescriptors& descriptors, const Options& options,
                  SettledRun& plan, OutputWriter& out, LogfileOutput* log,
                  const RunnerEnvironment& environment, std::string_view program) {
  std::optional<CaseProcessLauncher> launcher;
  if (plan.isolation) launcher.emplace(*plan.isolation, std::string(program));
  plan.schedule.isolation = launcher ? &*launcher : nullptr;
  plan.schedule.output.notice_fd = descriptors.err();
  ProtocolFiles protocol_files(environment, plan.report);
  if (protocol_files.refusal()) return refuse(descriptors, *protocol_files.refusal());
  // The runner ends on its own terms, so the file that says otherwise goes.
  const auto ended_normally = [&](int status) {
    const std::optional<std::string> refusal = protocol_files.remove_premature_exit_file();
    return refusal ? refuse(descriptors, *refusal) : status;
  };

  // TESTRUN_REPEAT: each run as the console shows one, the status the worst run's.
  bool a_run_failed = false;
  for (std::uint64_t index = 0; index < plan.repetition.times; ++index) {
    if (index > 0) {
      prepare_repeated_run(plan, index);
      // A run until failure leaves the failing run's document in the file.
      protocol_files.restart_junit_file(plan.report);
    }
    const std::unique_ptr<RunListener> report = format_entry(options.format).make(out, plan.report);
    ListenerGroup listeners;
    listeners.add(*report);
    if (log) listeners.add(log->report);
    // One more document the crash guard completes when the process ends first.
    if (JunitFile* junit_file = protocol_files.junit_file()) listeners.add(*junit_file);
    SuiteFinished summary;
    try {
      summary = schedule_under_guard(session, plan, listeners, descriptors,
                                     format_entry(options.format).machine_readable);
    } catch (const std::exception& error) {
      // A format that cannot go on (its allocations failed) leaves nothing trustworthy
      // to finish the report with; the scheduler has let go of every case by now.
      return ended_normally(refuse(
          descriptors, "the report failed (" + display_text(error.what()) + "); the run stopped"));
    }
    if (out.failed()) return ended_normally(output_failed(descriptors, out));
    if (log && log->writer.failed()) {
      return ended_normally(
          refuse_log_file(descriptors, *options.logfile, log->writer.error_description()));
    }
    if (const std::optional<std::string> refusal = protocol_files.junit_failure())
      return ended_normally(refuse(descriptors, *refusal));
    a_run_failed = a_run_failed || summary.failed > 0;
    if (a_run_failed && plan.repetition.until_failure) break;
  }
  return ended_normally(a_run_failed ? failure_exit_status : 0);
}

}  // namespace corvane::testrun

#pragma once
// A settled run carried out: its processes, the build system's files, the formats, the
// crash guard and the scheduler, then the checks that everything was written.

#include <string_view>

#include "testrun/files/output_writer.hpp"
#include "testrun/files/report_descriptors.hpp"
#include "testrun/host/environment.hpp"
#include "testrun/options/options.hpp"
#include "testrun/reporters/logfile_report.hpp"
#include "testrun/run/run_plan.hpp"
#include "testrun/session/run_session.hpp"

namespace corvane::testrun {

/// Runs `plan`'s cases into the report on `out` (and `log`, when `--logfile` asks for
/// one); `program` is what isolated cases' processes are started from. Returns the
/// run's exit status.
int carry_out_run(RunSession& session, ReportDescriptors& descriptors, const Options& options,
                  SettledRun& plan, OutputWriter& out, LogfileOutput* log,
                  const RunnerEnvironment& environment, std::string_view program);

}  // namespace corvane::testrun

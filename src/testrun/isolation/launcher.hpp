#pragma once
// The runner's side of isolation: each case in a child process of the suite's own
// executable, watched until it answers, dies or runs out of time.

#include <string>
#include <variant>
#include <vector>

#include "testrun/isolation/case_process.hpp"
#include "testrun/isolation/settings.hpp"
#include "testrun/reporters/run_events.hpp"
#include "testrun/running/run_case.hpp"

namespace corvane::testrun {

/// Starts cases in child processes. Made on the runner's thread before any case runs
/// (it copies the environment then); `run` may be called from many threads at once.
class CaseProcessLauncher {
 public:
  /// `executable` is the file each case's process runs: this program by default.
  CaseProcessLauncher(const Isolation& isolation, std::string program_name,
                      std::string executable = "/proc/self/exe");

  /// Runs `descriptor` in a child process and reports it as an in-process run would:
  /// the same output and notice (with the child's thread id), or, when the child did
  /// not answer, a failure whose output says how the process ended. What the case
  /// writes is handled as `output` says, as it is written. While it runs, the case is
  /// among the running cases of the crash guard, with what it wrote so far.
  /// A `StartFailure` when the case could not be started, neither its process nor the
  /// case's thread in it: it did not run, and may once other cases have ended.
  std::variant<CaseFinished, StartFailure> run(const CaseDescriptor& descriptor,
                                               OutputHandling output) const;

 private:
  Isolation isolation_;
  std::string program_name_;
  std::string executable_;
  std::vector<std::string> environment_;  ///< without the request variable
};

}  // namespace corvane::testrun

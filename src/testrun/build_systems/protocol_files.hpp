#pragma once
// The files a build system's test protocol names in the environment: a JUnit document
// of its own (XML_OUTPUT_FILE) and a file that stands while the runner runs
// (TEST_PREMATURE_EXIT_FILE). Opened before the first case, in that order, and
// refused with the variable that named them.

#include <optional>
#include <string>

#include "testrun/build_systems/junit_file.hpp"
#include "testrun/build_systems/premature_exit_file.hpp"
#include "testrun/host/environment.hpp"
#include "testrun/reporters/report_settings.hpp"

namespace corvane::testrun {

class ProtocolFiles {
 public:
  /// Opens the files `environment` names. When one cannot be written, `refusal` says
  /// why, and the premature exit file is not made after a JUnit file that failed.
  ProtocolFiles(const RunnerEnvironment& environment, const ReportSettings& report);
  ProtocolFiles(const ProtocolFiles&) = delete;
  ProtocolFiles& operator=(const ProtocolFiles&) = delete;

  /// The runner's error line for a file that could not be opened.
  const std::optional<std::string>& refusal() const { return refusal_; }
  /// The JUnit document's writer, when one is asked for.
  JunitFile* junit_file() { return junit_file_ ? &*junit_file_ : nullptr; }
  /// A JUnit document begun anew, for another run of the same selection: the file then
  /// holds the last run's.
  void restart_junit_file(const ReportSettings& report);
  /// The error line for a JUnit document that could not be finished.
  std::optional<std::string> junit_failure() const;
  /// The runner ends on its own terms, so the file that says otherwise goes; the error
  /// line when it cannot.
  std::optional<std::string> remove_premature_exit_file() const;

 private:
  const RunnerEnvironment& environment_;
  std::optional<JunitFile> junit_file_;
  std::optional<PrematureExitFile> premature_exit_;
  std::optional<std::string> refusal_;
};

}  // namespace corvane::testrun

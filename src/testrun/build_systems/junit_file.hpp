#pragma once
// The JUnit document a build system asks for in a file of its own (XML_OUTPUT_FILE),
// written beside the run's console output by the writer of `--format junit`.

#include <atomic>
#include <string>

#include "testrun/files/output_writer.hpp"
#include "testrun/reporters/junit_report.hpp"
#include "testrun/reporters/logfile_report.hpp"
#include "testrun/reporters/report_settings.hpp"
#include "testrun/reporters/run_events.hpp"

namespace corvane::testrun {

/// Writes the document to a file beside `path` and renames it to `path` once it is
/// whole, at the end of the run or, when the process ends first, after the document
/// `--format junit` would complete then. So `path` never holds half a document: a
/// process killed outright (SIGKILL, `_exit`) leaves no file there, and a build
/// system then writes one of its own that says the test did not finish. `path` is
/// fixed when the file is made, before the first case: a relative one against the
/// working folder then, and a symbolic link there followed, so the document replaces
/// the link's target and the link stays.
class JunitFile final : public RunListener {
 public:
  JunitFile(std::string path, const ReportSettings& settings);
  JunitFile(const JunitFile&) = delete;
  JunitFile& operator=(const JunitFile&) = delete;

  /// True when opening, writing or renaming failed.
  bool failed() const;
  /// The system's description of the failure ("No such file or directory", ...).
  std::string error_description() const;

  void suite_started(const SuiteStarted& event) override;
  void case_started(const CaseDescriptor& descriptor) override;
  void case_finished(const CaseFinished& event) override;
  void suite_finished(const SuiteFinished& event) override;
  void process_ending(std::string_view ending) const noexcept override;
  bool broken() const override { return failed(); }

 private:
  std::string path_;
  int path_error_ = 0;        ///< why `path_` cannot take the document, found at the start
  std::string partial_path_;  ///< where the document is written until it is whole
  LogFile file_;
  OutputWriter writer_;
  JunitReport report_;
  int rename_error_ = 0;
  /// Between the two, a process that ends has a document to complete.
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
};

}  // namespace corvane::testrun

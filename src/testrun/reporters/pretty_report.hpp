#pragma once
// The default console format: one line per case, "test NAME ... ok".

#include <optional>

#include "testrun/reporters/console_report.hpp"
#include "testrun/timing/time_thresholds.hpp"

namespace corvane::testrun {

class PrettyReport final : public ConsoleReport {
 public:
  PrettyReport(OutputWriter& out, const ReportSettings& settings)
      : ConsoleReport(out, settings), report_time_(settings.report_time) {}
  void cases_listed(const CasesListed& event) override;
  void case_started(const CaseDescriptor& descriptor) override;
  void case_still_running(const CaseDescriptor& descriptor, std::chrono::seconds running) override;

 private:
  void show_result(const CaseFinished& event) override;
  /// Appends "test NAME ... " to the line.
  void add_test_name(const CaseDescriptor& descriptor);
  std::string time_mark(const CaseFinished& event) const;

  std::optional<TimeThresholds> report_time_;
};

}  // namespace corvane::testrun

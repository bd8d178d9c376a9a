/*
 * Declares a listener whose only state is a reference to its writer, so each line depends on its
 * event alone.
 */
#pragma once
// `--format json`: one JSON object per line, written as the events happen.

#include "testrun/files/output_writer.hpp"
#include "testrun/reporters/report_settings.hpp"
#include "testrun/reporters/run_events.hpp"

namespace corvane::testrun {

class JsonReport final : public RunListener {
 public:
  // The settings go unused, but the format table's `make` constructs every report with these two
  // arguments.
  JsonReport(OutputWriter& out, const ReportSettings& /*settings*/) : out_(out) {}
  void cases_listed(const CasesListed& event) override;
  void suite_started(const SuiteStarted& event) override;
  void case_started(const CaseDescriptor& descriptor) override;
  void case_still_running(const CaseDescriptor& descriptor, std::chrono::seconds running) override;
  void case_finished(const CaseFinished& event) override;
  void suite_finished(const SuiteFinished& event) override;
  bool broken() const override { return out_.failed(); }

 private:
  // Not owned: the writer must outlive the report.
  OutputWriter& out_;
};

}  // namespace corvane::testrun

#pragma once
// `--format junit`: one JUnit XML document, written when the run ends.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "testrun/reporters/report_settings.hpp"
#include "testrun/reporters/run_events.hpp"
#include "testrun/support/output_writer.hpp"

namespace testrun {

class JunitReport final : public RunListener {
 public:
  JunitReport(OutputWriter& out, const ReportSettings& settings)
      : out_(out), suite_name_(settings.suite_name) {}
  /// A list is no report: the names alone, one "NAME: test" line each.
  void cases_listed(const CasesListed& event) override;
  void suite_started(const SuiteStarted& event) override;
  void case_finished(const CaseFinished& event) override;
  void suite_finished(const SuiteFinished& event) override;
  bool broken() const override { return out_.failed(); }

 private:
  OutputWriter& out_;
  std::string suite_name_;
  std::string timestamp_;
  std::optional<std::uint64_t> shuffle_seed_;
  std::vector<CaseFinished> cases_;
};

}  // namespace testrun

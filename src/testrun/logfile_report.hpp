#pragma once
// The `--logfile` format: one line per case, its outcome and its name.

#include "testrun/output_writer.hpp"
#include "testrun/run_events.hpp"

namespace testrun {

/// Writes "ok NAME", "failed NAME" or "ignored NAME" per finished case.
class LogfileReport final : public RunListener {
 public:
  explicit LogfileReport(OutputWriter& log) : log_(log) {}
  void suite_started(const SuiteStarted& /*event*/) override {}
  void case_started(const CaseDescriptor& /*descriptor*/) override {}
  void case_still_running(const CaseDescriptor& /*descriptor*/, std::chrono::seconds /*running*/) override {}
  void case_finished(const CaseFinished& event) override;
  void suite_finished(const SuiteFinished& /*event*/) override {}
  bool broken() const override { return log_.failed(); }

 private:
  OutputWriter& log_;
};

}  // namespace testrun

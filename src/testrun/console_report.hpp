#pragma once
// The human-readable console formats: the header, the result lines or characters,
// the sections and the summary.

#include <string>
#include <vector>

#include "testrun/console_style.hpp"
#include "testrun/output_writer.hpp"
#include "testrun/run_events.hpp"

namespace testrun {

/// What both console formats share: everything but the per-case output.
class ConsoleReport : public RunListener {
 public:
  ConsoleReport(OutputWriter& out, ConsoleStyle style, bool show_output)
      : out_(out), style_(style), show_output_(show_output) {}

  void suite_started(const SuiteStarted& event) override;
  void case_finished(const CaseFinished& event) override;
  void suite_finished(const SuiteFinished& event) override;
  bool broken() const override { return out_.failed(); }

 protected:
  /// The per-case output of the format.
  virtual void show_result(const CaseFinished& event) = 0;

  std::string result_word(CaseOutcome outcome, const CaseDescriptor& descriptor) const;

  OutputWriter& out_;
  ConsoleStyle style_;
  std::size_t selected_ = 0;
  std::size_t threads_ = 1;
  std::size_t finished_ = 0;

 private:
  struct Shown {
    std::string name;
    std::string output;
  };
  void write_section(std::string_view heading, std::vector<Shown>& cases);

  bool show_output_;
  std::vector<Shown> successes_;
  std::vector<Shown> failures_;
};

/// One line per case: "test NAME ... ok".
class PrettyReport final : public ConsoleReport {
 public:
  using ConsoleReport::ConsoleReport;
  void case_started(const CaseDescriptor& descriptor) override;
  void case_still_running(const CaseDescriptor& descriptor, std::chrono::seconds running) override;

 private:
  void show_result(const CaseFinished& event) override;
};

/// One character per case, 87 to a line, and a line of its own per failure.
class TerseReport final : public ConsoleReport {
 public:
  using ConsoleReport::ConsoleReport;
  void case_started(const CaseDescriptor& /*descriptor*/) override {}
  void case_still_running(const CaseDescriptor& descriptor, std::chrono::seconds running) override;

 private:
  void show_result(const CaseFinished& event) override;
  void close_line(std::size_t shown);

  std::size_t column_ = 0;
};

}  // namespace testrun

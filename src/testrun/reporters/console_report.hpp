#pragma once
// What the two human-readable console formats share: the header, the sections, the
// summary and the listing lines; each format adds its own per-case output.

#include <string>
#include <string_view>
#include <vector>

#include "testrun/files/output_writer.hpp"
#include "testrun/reporters/console_style.hpp"
#include "testrun/reporters/report_settings.hpp"
#include "testrun/reporters/run_events.hpp"

namespace corvane::testrun {

class ConsoleReport : public RunListener {
 public:
  ConsoleReport(OutputWriter& out, const ReportSettings& settings)
      : out_(out), style_(settings.style), show_output_(settings.show_output) {}

  void suite_started(const SuiteStarted& event) override;
  void case_finished(const CaseFinished& event) override;
  void suite_finished(const SuiteFinished& event) override;
  bool broken() const override { return out_.failed(); }

 protected:
  /// The per-case output of the format.
  virtual void show_result(const CaseFinished& event) = 0;

  /// Appends "ok", "FAILED" or "ignored" (with the reason) to `text`.
  void add_result_word(std::string& text, const CaseFinished& event) const;
  /// "NAME: test" per listed case.
  static std::string listing_lines(const CasesListed& event);
  static std::string still_running_line(const CaseDescriptor& descriptor,
                                        std::chrono::seconds running);

  OutputWriter& out_;
  ConsoleStyle style_;
  std::size_t selected_ = 0;
  std::size_t threads_ = 1;
  std::size_t finished_ = 0;
  /// The per-case lines are built here; reused, so that a line costs no allocation
  /// once the buffer has grown to the longest.
  std::string line_;

 private:
  // Kept only for a case whose output a section will show; the descriptors, and so
  // the names, outlive the run.
  struct Shown {
    std::string_view name;
    CaseOutput output;
  };
  void write_section(std::string_view heading, std::vector<Shown>& cases);

  bool show_output_;
  std::vector<Shown> successes_;
  std::vector<Shown> failures_;
};

}  // namespace corvane::testrun

#pragma once
// The terse console format: one character per case, 87 to a line, and a line of
// its own per failure.

#include "testrun/reporters/console_report.hpp"

namespace corvane::testrun {

class TerseReport final : public ConsoleReport {
 public:
  using ConsoleReport::ConsoleReport;
  void cases_listed(const CasesListed& event) override;
  void case_still_running(const CaseDescriptor& descriptor, std::chrono::seconds running) override;

 private:
  void show_result(const CaseFinished& event) override;
  void close_line(std::size_t shown);

  std::size_t column_ = 0;
};

}  // namespace corvane::testrun

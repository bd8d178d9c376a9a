#pragma once
// What every format is built from; each takes the parts it needs.

#include <optional>
#include <string>

#include "testrun/reporters/console_style.hpp"
#include "testrun/timing/time_thresholds.hpp"

namespace corvane::testrun {

struct ReportSettings {
  ConsoleStyle style{false};
  bool show_output = false;
  /// Set with `--report-time`: result lines show times, judged by these thresholds.
  std::optional<TimeThresholds> report_time;
  /// The suite's name (its program's file name) where a format names the suite.
  std::string suite_name;
};

}  // namespace corvane::testrun

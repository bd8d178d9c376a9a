/*
 * Builds each finished case's line whole, the outcome's word before the name, and hands it to the
 * log in a single write.
 */
#include "testrun/logfile_report.hpp"

#include <string>

namespace testrun {

void LogfileReport::case_finished(const CaseFinished& event) {
  std::string line;
  switch (event.outcome) {
    case CaseOutcome::Passed:
      line = "ok ";
      break;
    case CaseOutcome::Failed:
      line = "failed ";
      break;
    case CaseOutcome::Ignored:
      line = "ignored ";
      break;
  }
  line += event.descriptor->name;
  line += '\n';
  log_.write(line);
}

}  // namespace testrun

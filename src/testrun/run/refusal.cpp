/*
 * Each refusal ends in `refuse`, which writes the "error: " text to `descriptors.err()` and
 * returns `failure_exit_status`, so callers can return the result as their own status.
 */
#include "testrun/run/refusal.hpp"

#include "testrun/processes/exit_status.hpp"
#include "testrun/text_helpers/display_text.hpp"

namespace corvane::testrun {

int refuse(const ReportDescriptors& descriptors, std::string_view message) {
  restore_report_descriptor(descriptors.err());
  write_all(descriptors.err(), "error: " + std::string(message) + "\n");
  return failure_exit_status;
}

// `carry_out_run` also ends here when a run's report fails, with the same "listing" wording.
int output_failed(const ReportDescriptors& descriptors, const OutputWriter& out) {
  return refuse(descriptors, "io error when listing tests: " + out.error_description());
}

int refuse_log_file(const ReportDescriptors& descriptors, const std::string& path,
                    const std::string& why) {
  // Only the path goes through `display_text`; `why` is inserted as given.
  return refuse(descriptors, "cannot write the log file '" + display_text(path) + "': " + why);
}

}  // namespace corvane::testrun

#pragma once
// The runner's refusals: an error line on its own standard error, and the status of a
// run that did not succeed.

#include <string>
#include <string_view>

#include "testrun/files/output_writer.hpp"
#include "testrun/files/report_descriptors.hpp"

namespace corvane::testrun {

/// Writes "error: MESSAGE" and returns the failure status.
int refuse(const ReportDescriptors& descriptors, std::string_view message);
/// The report or listing could not be written to standard output.
int output_failed(const ReportDescriptors& descriptors, const OutputWriter& out);
/// The `--logfile` file could not be opened or written.
int refuse_log_file(const ReportDescriptors& descriptors, const std::string& path,
                    const std::string& why);

}  // namespace corvane::testrun

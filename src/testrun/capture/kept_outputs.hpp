#pragma once
// Where the outputs a report keeps until the end of the run go once memory has
// enough of them: one after another in one unnamed file for the whole process, read
// back a piece at a time whenever a report shows one. One file however many outputs,
// so that a run of many failing cases costs neither memory nor descriptors per case.

#include <optional>
#include <string>

#include "testrun/reporters/case_output.hpp"

namespace corvane::testrun {

/// A copy of every byte `pieces` hands over, in the file of kept outputs (made in
/// `directory` the first time, and kept open, close-on-exec, until the process ends);
/// nullopt when the file cannot be made or written, and the caller keeps the output
/// as it is.
std::optional<CaseOutput> keep_in_file(const CaseOutput::Source& pieces,
                                       const std::string& directory);

}  // namespace corvane::testrun

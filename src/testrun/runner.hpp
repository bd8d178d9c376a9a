#pragma once
// The runner's entry: options and filters in, a run (or help, or a listing) out.

#include <span>

#include "testrun/case.hpp"

namespace corvane::testrun {

/// Reads the suite's options from `argv`, then lists or runs the selected cases of
/// `registry` (which must be in ascending byte order of names) and prints the outcome.
/// Returns the process exit status: 0 on success, help or listing; 101 otherwise.
int run_suite(int argc, const char* const* argv, std::span<const CaseDescriptor> registry);

}  // namespace corvane::testrun

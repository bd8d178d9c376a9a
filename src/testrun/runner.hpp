#pragma once
// The runner's entry: options and filters in, a run (or help, or a listing) out.

#include <span>
#include <string_view>

#include "testrun/case.hpp"

namespace corvane::testrun {

/// Reads the suite's options from `argv`, then lists or runs the selected cases of
/// `registry` (which must be in ascending byte order of names) and prints the outcome.
/// Returns the process exit status: 0 on success, help or listing; 101 otherwise.
int run_suite(int argc, const char* const* argv, std::span<const CaseDescriptor> registry);

namespace detail {

/// `run_suite` on cases kept elsewhere than in one sorted table: a case's own process
/// asks `find` for its one case (null when there is none of that name), and only a
/// process that lists or runs the suite calls `sorted`, once, for the registry in
/// ascending byte order of names, which must outlive the call.
int run_suite_of(int argc, const char* const* argv, const CaseDescriptor* (*find)(std::string_view),
                 std::span<const CaseDescriptor> (*sorted)());

}  // namespace detail

}  // namespace corvane::testrun

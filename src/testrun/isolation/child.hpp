#pragma once
// The side of a case's own process: run the one case named by the runner that
// started this process, and answer it.

#include <functional>
#include <optional>
#include <string_view>

#include "testrun/case.hpp"
#include "testrun/session/run_session.hpp"

namespace corvane::testrun {

/// Finds the registered case of a name; null when there is none.
using CaseLookup = std::function<const CaseDescriptor*(std::string_view name)>;

/// When this process was started by a runner to run one case (see isolation), runs
/// the case `find` gives for its name on a thread named after it, sends the outcome
/// and returns the process's exit status; what the case writes goes to the runner
/// through the streams it was given. Otherwise nullopt, having done nothing.
std::optional<int> run_as_isolated_child(const CaseLookup& find, RunSession& session);

}  // namespace corvane::testrun

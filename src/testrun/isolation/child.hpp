#pragma once
// The side of a case's own process: run the one case named by the runner that
// started this process, and answer it.

#include <optional>
#include <span>

#include "testrun/case.hpp"
#include "testrun/session/run_session.hpp"

namespace corvane::testrun {

/// When this process was started by a runner to run one case (see isolation), runs
/// that case of `registry` on a thread named after it, sends the outcome and returns
/// the process's exit status; what the case writes goes to the runner through the
/// streams it was given. Otherwise nullopt, having done nothing.
std::optional<int> run_as_isolated_child(std::span<const CaseDescriptor> registry,
                                         RunSession& session);

}  // namespace corvane::testrun

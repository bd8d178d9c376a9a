#pragma once
// Which cases of a registry a run lists or runs.

#include <cstddef>
#include <span>
#include <vector>

#include "testrun/case.hpp"
#include "testrun/options/options.hpp"
#include "testrun/reporters/run_events.hpp"

namespace testrun {

/// The selected cases in registry order, and how many were left out.
struct Selection {
  std::vector<SelectedCase> cases;
  std::size_t filtered_out = 0;
};

/// Applies the filters, `--skip`, `--exact`, `--ignored` and `--include-ignored` of
/// `options` to `registry`.
Selection select_cases(std::span<const CaseDescriptor> registry, const Options& options);

}  // namespace testrun

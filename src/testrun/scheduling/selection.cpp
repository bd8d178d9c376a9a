#include "testrun/scheduling/selection.hpp"

#include <algorithm>
#include <string_view>

namespace testrun {
namespace {

bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
  });
}

}  // namespace

Selection select_cases(std::span<const CaseDescriptor> registry, const Options& options) {
  Selection selection;
  selection.cases.reserve(registry.size());
  for (const CaseDescriptor& descriptor : registry) {
    if (!options.filters.empty() && !matches_any(descriptor.name, options.filters, options.exact))
      continue;
    if (matches_any(descriptor.name, options.skip, options.exact)) continue;
    if (options.ignored && !descriptor.ignored) continue;
    if (options.exclude_should_panic &&
        descriptor.expected_failure.mode != ExpectedFailure::Mode::No) {
      continue;
    }
    const bool run = !descriptor.ignored || options.ignored || options.include_ignored;
    selection.cases.push_back({&descriptor, run});
  }
  selection.filtered_out = registry.size() - selection.cases.size();
  return selection;
}

}  // namespace testrun

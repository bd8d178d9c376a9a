#include "testrun/scheduling/selection.hpp"

#include <algorithm>
#include <string_view>

namespace corvane::testrun {
namespace {

bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
  });
}

bool kept_by(std::string_view name, const std::vector<std::string>& keep,
             const std::vector<std::string>& leave, bool exact) {
  return (keep.empty() || matches_any(name, keep, exact)) && !matches_any(name, leave, exact);
}

}  // namespace

NameFilter read_test_only(std::string_view value) {
  NameFilter filter;
  bool leaving = false;
  std::size_t start = 0;
  const auto take = [&](std::size_t end) {
    std::string_view name = value.substr(start, end - start);
    // Each name after a separator may repeat the dash: `-a:-b` leaves out both.
    if (name.starts_with('-')) {
      leaving = true;
      name.remove_prefix(1);
    }
    if (!name.empty()) (leaving ? filter.leave : filter.keep).emplace_back(name);
  };
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] != ':') continue;
    const bool single =
        (at == 0 || value[at - 1] != ':') && (at + 1 == value.size() || value[at + 1] != ':');
    if (!single) continue;
    take(at);
    start = at + 1;
  }
  take(value.size());
  return filter;
}

Selection select_cases(std::span<const CaseDescriptor> registry, const Options& options,
                       const NameFilter& narrowing) {
  Selection selection;
  selection.cases.reserve(registry.size());
  for (const CaseDescriptor& descriptor : registry) {
    if (!kept_by(descriptor.name, options.filters, options.skip, options.exact)) continue;
    if (!kept_by(descriptor.name, narrowing.keep, narrowing.leave, options.exact)) continue;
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

}  // namespace corvane::testrun

/*
 * Checks that names ascend strictly by comparing neighbours only, which is enough because the
 * order is transitive, and words a refusal for the first pair that breaks it.
 */
#include "testrun/scheduling/registry_order.hpp"

#include <algorithm>

#include "testrun/text_helpers/display_text.hpp"

namespace corvane::testrun {
namespace {

std::string quoted(std::string_view name) { return "'" + display_text(name) + "'"; }

std::string place(const CaseDescriptor& descriptor) {
  return display_text(descriptor.source_path) + ":" + std::to_string(descriptor.start_line);
}

}  // namespace

std::optional<std::string> registry_order_refusal(std::span<const CaseDescriptor> registry) {
  // An empty or one-case registry has no pair and passes. For a, c, b the pair found is c and b.
  const auto pair =
      std::adjacent_find(registry.begin(), registry.end(),
                         [](const auto& a, const auto& b) { return a.name >= b.name; });
  if (pair == registry.end()) return std::nullopt;
  const CaseDescriptor& first = *pair;
  const CaseDescriptor& second = *(pair + 1);
  // Only neighbouring duplicates get this wording: a, b, a is refused as out of order at b and a.
  if (first.name == second.name) {
    return "the case " + quoted(first.name) + " is registered twice, at " + place(first) +
           " and at " + place(second);
  }
  return "the case registry is not in ascending byte order of names: " + quoted(first.name) +
         " comes before " + quoted(second.name);
}

}  // namespace corvane::testrun

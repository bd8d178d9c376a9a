#pragma once
// The one order a registry may have: selection, listing and sharding all rely on it.

#include <optional>
#include <span>
#include <string>

#include "testrun/case.hpp"

namespace corvane::testrun {

/// Why the runner cannot take `registry`: a name given twice, or two names out of
/// ascending byte order, each named. Nothing when the registry is in order.
std::optional<std::string> registry_order_refusal(std::span<const CaseDescriptor> registry);

}  // namespace corvane::testrun

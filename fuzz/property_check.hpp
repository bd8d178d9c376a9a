#pragma once
// Property checks that say what failed instead of stopping, so that the fuzz targets
// and the test that replays their findings share one set of checks.

#include <optional>
#include <string>

namespace fuzzing {

/// What a property check found: nothing, or the description of the first broken property.
using PropertyFailure = std::optional<std::string>;

}  // namespace fuzzing

// Ends the enclosing property function with a description of the broken condition.
#define PROPERTY_CHECK(condition)                                                              \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      return ::fuzzing::PropertyFailure(std::string(__FILE__ ":") + std::to_string(__LINE__) + \
                                        ": " #condition);                                      \
    }                                                                                          \
  } while (false)

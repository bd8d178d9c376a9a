#pragma once
// A broken property stops the fuzzer with a readable reason; libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

#include "property_check.hpp"

namespace fuzzing {

/// Aborts with the failure's description, if there is one.
inline void stop_on_failure(const PropertyFailure& failure) {
  if (!failure) return;
  std::fprintf(stderr, "property failed: %s\n", failure->c_str());
  std::abort();
}

}  // namespace fuzzing

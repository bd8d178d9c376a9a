#pragma once
// The recursion the hostile suites overflow a stack with, on whichever thread calls it.

#include <cstddef>
#include <limits>

namespace corvane::testrun::fixtures {

// Each frame keeps a kilobyte alive past the call, so the recursion cannot be turned
// into a loop and the stack runs out.
inline std::size_t recurse_forever(std::size_t depth) {
  volatile char frame[1024];
  if (depth == std::numeric_limits<std::size_t>::max()) return 0;
  frame[depth % sizeof frame] = static_cast<char>(depth);
  return recurse_forever(depth + 1) + frame[0];
}

}  // namespace corvane::testrun::fixtures

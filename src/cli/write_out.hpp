#pragma once
// Writing a finished text to a standard stream of the process, straight to its file
// descriptor. A corvane program prints one text and exits: a buffered stream would
// allocate a buffer, ask the system what the descriptor is and flush at exit for that
// one write.

#include "text/descriptor_write.hpp"

namespace corvane {

inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

/// Writes all of a text to a descriptor; 0 or the error number of the failure.
using ::corvane::text::write_all;

}  // namespace corvane

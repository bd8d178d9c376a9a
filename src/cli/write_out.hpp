#pragma once
// Writing a finished text to a standard stream of the process, straight to its file
// descriptor. A corvane program prints one text and exits: a buffered stream would
// allocate a buffer, ask the system what the descriptor is and flush at exit for that
// one write.

#include <string_view>

namespace corvane {

inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

/// Writes all of `text` to `fd`, resuming after interruptions and short writes; false,
/// with errno set, when the descriptor refuses it.
bool write_all(int fd, std::string_view text);

}  // namespace corvane

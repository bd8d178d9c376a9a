#pragma once
// Writing a finished text straight to a file descriptor, for the programs that print
// without a buffered stream and for writes that must stay safe inside a signal handler.

#include <string_view>

namespace corvane::text {

/// Writes all of `text` to `fd`, resuming after interruptions and short writes.
/// Returns 0, or the error number of the failure; a descriptor that takes nothing
/// fails with EIO rather than being asked forever. Allocates nothing and calls only
/// `write`, so a signal handler may use it.
int write_all(int fd, std::string_view text) noexcept;

}  // namespace corvane::text

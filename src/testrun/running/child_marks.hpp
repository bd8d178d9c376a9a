#pragma once
// What a child of `run_in_child` tells its parent beside its exit status, one byte per
// event on a pipe of its own: here apart from the child's machinery, as every failing
// check links it and most suites have no death check.

#include <cstddef>

namespace corvane::testrun {

/// The callable returned, a check failed, or it threw (the text follows).
inline constexpr char returned_mark = 'r';
inline constexpr char check_failed_mark = 'f';
inline constexpr char threw_mark = 'x';

/// The pipe to the parent; set only in a child of `run_in_child`, which has one thread.
extern int child_report_fd;

/// Writes all of `data` to `fd`, or as much as it takes before an error.
void write_to_the_parent(int fd, const char* data, std::size_t size) noexcept;

/// Called by a failing check in a process made by fork(): in a child of `run_in_child`
/// it tells the parent that a check failed there, which no exit status can say.
void note_check_failed_in_child() noexcept;

}  // namespace corvane::testrun

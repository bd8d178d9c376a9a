/*
 * Reports a forked child's events to its parent through bare write() calls, taking no lock.
 */
#include "testrun/running/child_marks.hpp"

#include <unistd.h>

#include <cerrno>

namespace corvane::testrun {

int child_report_fd = -1;

void write_to_the_parent(int fd, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A short write, say 3 of 10 bytes, leaves 7 for the next pass.
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void note_check_failed_in_child() noexcept {
  // Still -1 outside such a child, where nothing is written.
  if (child_report_fd >= 0) write_to_the_parent(child_report_fd, &check_failed_mark, 1);
}

}  // namespace corvane::testrun

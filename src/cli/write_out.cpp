// The one place where the grammar library calls the system to write: `write` on a
// descriptor, which the C++ library offers no unbuffered way to do.

#include "cli/write_out.hpp"

#include <unistd.h>

#include <cerrno>

namespace corvane {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      // A descriptor that takes nothing would be asked forever.
      errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace corvane

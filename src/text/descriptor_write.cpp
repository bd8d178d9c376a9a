// The one place the text toolkit calls the system: `write` on a descriptor, which the
// C++ library offers no unbuffered way to do.

#include "text/descriptor_write.hpp"

#include <unistd.h>

#include <cerrno>

namespace corvane::text {

int write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace corvane::text

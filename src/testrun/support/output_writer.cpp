/*
 * Writes text in full to a descriptor; after a failed write, the kept error makes later writes
 * return false without trying.
 */
#include "testrun/support/output_writer.hpp"

#include <unistd.h>

#include <cerrno>

#include "testrun/support/error_text.hpp"

namespace testrun {

int write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without progress the text never shrinks, and the loop would not end.
    if (written == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

bool OutputWriter::write(std::string_view text) {
  if (error_ != 0) return false;
  // Text still buffered in the stream goes out before these bytes, which bypass its buffer.
  if (flush_first_ != nullptr) std::fflush(flush_first_);
  error_ = write_all(fd_, text);
  return error_ == 0;
}

std::string OutputWriter::error_description() const { return error_text(error_); }

}  // namespace testrun

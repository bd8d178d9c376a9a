#pragma once
// The runner's own writes to a file descriptor, checked, with the first error kept.

#include <cstdio>
#include <string>
#include <string_view>

#include "text/descriptor_write.hpp"

namespace corvane::testrun {

/// Writes whole texts to one descriptor. After the first failed write it writes
/// nothing more and remembers why, so a run can stop and say so once.
class OutputWriter {
 public:
  /// `flush_first` is a stdio stream sharing the descriptor whose buffered text must
  /// come out before ours (output of cases that run without capture); may be null.
  explicit OutputWriter(int fd, std::FILE* flush_first = nullptr)
      : fd_(fd), flush_first_(flush_first) {}

  /// Writes all of `text`; false when this or an earlier write failed.
  bool write(std::string_view text);

  /// The descriptor written to.
  int fd() const { return fd_; }

  /// True once a write failed.
  bool failed() const { return error_ != 0; }

  /// The system's description of the first failure ("Broken pipe", ...).
  std::string error_description() const;

 private:
  int fd_;
  std::FILE* flush_first_;
  int error_ = 0;
};

/// Writes all of a text to a descriptor; 0 or the error number of the failure.
using ::corvane::text::write_all;

}  // namespace corvane::testrun

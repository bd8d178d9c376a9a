/*
 * Sends text to a descriptor after flushing the stream that shares it and putting back a displaced
 * report copy; the first error blocks later writes.
 */
#include "testrun/files/output_writer.hpp"

#include "testrun/files/report_descriptors.hpp"
#include "testrun/text_helpers/error_text.hpp"

namespace corvane::testrun {

bool OutputWriter::write(std::string_view text) {
  if (error_ != 0) return false;
  if (flush_first_ != nullptr) std::fflush(flush_first_);
  restore_report_descriptor(fd_);
  error_ = write_all(fd_, text);
  return error_ == 0;
}

std::string OutputWriter::error_description() const { return error_text(error_); }

}  // namespace corvane::testrun

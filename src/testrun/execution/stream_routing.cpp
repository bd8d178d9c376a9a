#include "testrun/execution/stream_routing.hpp"

#include <cerrno>
#include <iostream>

#include "testrun/support/output_writer.hpp"

namespace testrun {
namespace {

thread_local CapturedOutput* capture_buffer = nullptr;

// Unbuffered, so each write reaches this function on the thread that made it and
// the thread decides where it goes.
//
// Called from inside the C library with the stream's lock held: an exception must not
// unwind through it, or the lock stays taken and every later write to the stream hangs.
ssize_t routed_write(void* console, const char* text, std::size_t size) noexcept {
  if (capture_buffer != nullptr) {
    try {
      capture_buffer->append(std::string_view(text, size));
    } catch (...) {
      errno = ENOMEM;
      return -1;
    }
    return static_cast<ssize_t>(size);
  }
  const std::size_t written = std::fwrite(text, 1, size, static_cast<std::FILE*>(console));
  return written == 0 && size != 0 ? -1 : static_cast<ssize_t>(written);
}

std::FILE* open_routed(std::FILE* console) {
  const cookie_io_functions_t functions{nullptr, routed_write, nullptr, nullptr};
  std::FILE* routed = ::fopencookie(console, "w", functions);
  if (routed != nullptr) std::setvbuf(routed, nullptr, _IONBF, 0);
  return routed;
}

}  // namespace

OutputCapture::OutputCapture()
    : cout_buffer_(std::cout.rdbuf()),
      cerr_buffer_(std::cerr.rdbuf()),
      clog_buffer_(std::clog.rdbuf()),
      real_stdout_(stdout),
      real_stderr_(stderr) {
  std::cout.flush();
  std::cout.rdbuf(&cout_buffer_);
  std::cerr.rdbuf(&cerr_buffer_);
  std::clog.rdbuf(&clog_buffer_);
  std::fflush(real_stdout_);
  routed_stdout_ = open_routed(real_stdout_);
  routed_stderr_ = open_routed(real_stderr_);
  // glibc's standard streams are ordinary variables, which is what lets printf and
  // friends follow the swap.
  if (routed_stdout_ != nullptr) stdout = routed_stdout_;
  if (routed_stderr_ != nullptr) stderr = routed_stderr_;
}

OutputCapture::~OutputCapture() {
  std::cout.rdbuf(cout_buffer_.console());
  std::cerr.rdbuf(cerr_buffer_.console());
  std::clog.rdbuf(clog_buffer_.console());
  stdout = real_stdout_;
  stderr = real_stderr_;
  if (routed_stdout_ != nullptr) std::fclose(routed_stdout_);
  if (routed_stderr_ != nullptr) std::fclose(routed_stderr_);
}

OutputCapture::RoutingBuffer::int_type OutputCapture::RoutingBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (capture_buffer != nullptr) {
    capture_buffer->push_back(traits_type::to_char_type(c));
    return c;
  }
  return console_->sputc(traits_type::to_char_type(c));
}

std::streamsize OutputCapture::RoutingBuffer::xsputn(const char* text, std::streamsize count) {
  if (capture_buffer != nullptr) {
    capture_buffer->append(std::string_view(text, static_cast<std::size_t>(count)));
    return count;
  }
  return console_->sputn(text, count);
}

int OutputCapture::RoutingBuffer::sync() {
  return capture_buffer != nullptr ? 0 : console_->pubsync();
}

void capture_into(CapturedOutput* buffer) { capture_buffer = buffer; }

void write_to_case_stderr(std::string_view text) {
  if (capture_buffer != nullptr) {
    capture_buffer->append(text);
    return;
  }
  // Whatever the case wrote to stderr before must stay before the notice.
  std::fflush(stderr);
  write_all(2, text);
}

}  // namespace testrun

#pragma once
// Output capture: what a case writes through the standard streams on its own
// thread goes to that case's buffer; every other thread writes to the console.

#include <cstdio>
#include <streambuf>
#include <string>
#include <string_view>

#include "testrun/execution/captured_output.hpp"

namespace testrun {

/// While alive, routes std::cout, std::cerr, std::clog and C's stdout and stderr by
/// the calling thread's capture buffer. Install it before any case thread starts and
/// let it go after every one has ended: swapping the streams is not thread-safe.
class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  /// The stdio stream that stood for standard output before capture began.
  std::FILE* real_stdout() const { return real_stdout_; }

 private:
  /// A stream buffer without a buffer of its own: every character, single ones
  /// included, reaches it on the thread that wrote it, which picks the destination.
  class RoutingBuffer : public std::streambuf {
   public:
    explicit RoutingBuffer(std::streambuf* console) : console_(console) {}
    std::streambuf* console() const { return console_; }

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

   private:
    std::streambuf* console_;
  };

  RoutingBuffer cout_buffer_;
  RoutingBuffer cerr_buffer_;
  RoutingBuffer clog_buffer_;
  std::FILE* real_stdout_;
  std::FILE* real_stderr_;
  std::FILE* routed_stdout_ = nullptr;
  std::FILE* routed_stderr_ = nullptr;
};

/// Sends the calling thread's standard output and error to `buffer` (null: the
/// console) until it is called again.
void capture_into(CapturedOutput* buffer);

/// Writes `text` where the calling thread's standard error goes: its capture buffer,
/// or else straight to descriptor 2.
void write_to_case_stderr(std::string_view text);

}  // namespace testrun

#pragma once
// Output capture: what a case writes through the standard streams on its own
// thread goes to that case's buffer; every other thread writes to the console.

#include <cstdio>
#include <optional>
#include <string_view>

#include "testrun/capture/captured_output.hpp"

namespace corvane::testrun {

/// While alive, routes std::cout, std::cerr, std::clog and C's stdout and stderr by
/// the calling thread's capture buffer. Install it before any case thread starts and
/// let it go after every one has ended: swapping the streams is not thread-safe.
class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
};

/// Sends the calling thread's standard output and error to `buffer` (null: the
/// console) until it is called again: while descriptors 1 and 2 are what they are now,
/// and the process is not a copy made by fork.
void capture_into(CapturedOutput* buffer);

/// Writes `text` where the calling thread's standard error goes: its capture buffer,
/// or else straight to `notice_fd`.
void write_to_case_stderr(std::string_view text, int notice_fd);

/// The same, to the descriptor the notices of the calling thread's case go to (2
/// outside a case).
void write_to_case_stderr(std::string_view text);

/// Called on a case's thread once its body returned, while capture is installed: puts
/// back what the case took from the routing, so that the cases after it are captured
/// whole. A C stream the case closed was replaced the moment it was closed; a buffer
/// the case gave one is flushed (into this case's output) and taken away again; a C++
/// stream buffer the case swapped in, or that turning off the sync with stdio put
/// there, gives way to the routing again. Without capture installed it does nothing.
void reclaim_standard_streams();

/// True when `stream` is one of capture's stand-ins, or what stands in *stdout or
/// *stderr while capture is installed (a file a case reopened one on).
bool routed_stream(std::FILE* stream);

/// freopen for a stand-in or a file a case reopened one on (see the reference); nullopt
/// for any other stream, which is the C library's to reopen.
std::optional<std::FILE*> reopen_routed(const char* path, const char* mode, std::FILE* stream);

/// In a child made by fork() inside a case: the calling thread's streams write to the
/// process's descriptors 1 and 2 from now on, not to the parent's capture buffer (whose
/// copy the child would keep to itself), and what the parent's console streams still
/// held unwritten at the fork is dropped, as the parent writes it.
void route_streams_to_descriptors_in_child() noexcept;

/// In such a child, before _exit: what its standard streams hold goes out.
void flush_standard_streams_in_child() noexcept;

}  // namespace corvane::testrun

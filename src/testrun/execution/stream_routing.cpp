// Capture stands in for the process's standard streams, which a case can close,
// reopen, rebuffer or replace while it runs; this file holds the stand-ins and what
// puts them back. glibc's stdout and stderr are ordinary variables, which is what lets
// printf and friends follow a swap, and its streams made by fopencookie tell us when
// they are closed. They cannot be reopened: glibc's freopen writes through the
// wide-character state that such a stream lacks and faults. So this file also defines
// freopen for the process: a stand-in is "reopened" by a stream of its own put in its
// place, anything else goes on to the C library's freopen.

#include "testrun/execution/stream_routing.hpp"

#include <dlfcn.h>
#include <stdio_ext.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <vector>

#include "testrun/execution/case_context.hpp"
#include "testrun/support/output_writer.hpp"

namespace testrun {
namespace {

thread_local CapturedOutput* capture_buffer = nullptr;

// One of the two C streams capture stands in for.
struct CStream {
  explicit CStream(std::FILE** standard) : global(standard) {}
  std::FILE** global;            ///< &stdout or &stderr
  std::FILE* console = nullptr;  ///< what *global held before capture
  std::FILE* routed = nullptr;   ///< ours, in *global while capture is installed
  std::FILE* spare = nullptr;    ///< takes over the moment a case closes `routed`
  /// Streams a case reopened the stand-in as: in *global until the case ends, and
  /// closed when capture ends, as another thread may still be writing to one.
  std::vector<std::FILE*> reopened;
};

// Set while the runner closes its own stand-ins, which are then not being taken away.
bool closing_ourselves = false;

// Unbuffered, so each write reaches this function on the thread that made it and
// the thread decides where it goes.
//
// Called from inside the C library with the stream's lock held: an exception must not
// unwind through it, or the lock stays taken and every later write to the stream hangs.
ssize_t routed_write(void* cookie, const char* text, std::size_t size) noexcept {
  if (capture_buffer != nullptr) {
    try {
      capture_buffer->append(std::string_view(text, size));
    } catch (...) {
      errno = ENOMEM;
      return -1;
    }
    return static_cast<ssize_t>(size);
  }
  std::FILE* console = static_cast<CStream*>(cookie)->console;
  const std::size_t written = std::fwrite(text, 1, size, console);
  return written == 0 && size != 0 ? -1 : static_cast<ssize_t>(written);
}

// A case closed the stand-in (fclose(stdout)). The C library frees it once this
// returns, so the global must point elsewhere before then: at the spare, which routes
// as the closed one did, so that the case and every case after it stay captured.
int routed_close(void* cookie) noexcept {
  if (closing_ourselves) return 0;
  auto* stream = static_cast<CStream*>(cookie);
  std::FILE* next = stream->spare != nullptr ? stream->spare : stream->console;
  stream->routed = stream->spare;
  stream->spare = nullptr;
  *stream->global = next;
  return 0;
}

std::FILE* open_routed(CStream& stream) {
  const cookie_io_functions_t functions{nullptr, routed_write, nullptr, routed_close};
  std::FILE* routed = ::fopencookie(&stream, "w", functions);
  if (routed != nullptr) std::setvbuf(routed, nullptr, _IONBF, 0);
  return routed;
}

// A C++ stream buffer without a buffer of its own: every character, single ones
// included, reaches it on the thread that wrote it, which picks the destination.
class RoutingBuffer : public std::streambuf {
 public:
  explicit RoutingBuffer(const CStream& c_stream) : c_stream_(c_stream) {}

  /// The stream buffer the console output goes to; null sends it to the C stream.
  void set_console(std::streambuf* console) { console_.store(console); }
  std::streambuf* console() const { return console_.load(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (capture_buffer != nullptr) {
      capture_buffer->append(std::string_view(text, static_cast<std::size_t>(count)));
      return count;
    }
    if (std::streambuf* console = console_.load()) return console->sputn(text, count);
    return static_cast<std::streamsize>(
        std::fwrite(text, 1, static_cast<std::size_t>(count), c_stream_.console));
  }

  int sync() override {
    if (capture_buffer != nullptr) return 0;
    if (std::streambuf* console = console_.load()) return console->pubsync();
    return std::fflush(c_stream_.console);
  }

 private:
  const CStream& c_stream_;
  std::atomic<std::streambuf*> console_{nullptr};
};

// Lives as long as the process: a C++ stream may keep pointing at these buffers after
// capture ends (below), and a stream buffer the C++ library made while capture was
// installed may keep pointing at a stand-in's address.
struct Routing {
  CStream out{&stdout};
  CStream err{&stderr};
  RoutingBuffer cout_buffer{out};
  RoutingBuffer cerr_buffer{err};
  RoutingBuffer clog_buffer{err};
  /// Turning the sync off destroys the C++ library's own console buffers, which then
  /// are never written to or put back again.
  bool consoles_gone = false;
  bool installed = false;
};

Routing& routing() {
  static Routing* const shared = new Routing();
  return *shared;
}

struct RoutedCppStream {
  std::ostream& stream;
  RoutingBuffer& buffer;
};

std::array<RoutedCppStream, 3> cpp_streams(Routing& r) {
  return {{{std::cout, r.cout_buffer}, {std::cerr, r.cerr_buffer}, {std::clog, r.clog_buffer}}};
}

void close_stand_ins(CStream& stream) {
  *stream.global = stream.console;
  closing_ourselves = true;
  for (std::FILE* own : {stream.routed, stream.spare}) {
    if (own != nullptr) std::fclose(own);
  }
  closing_ourselves = false;
  stream.routed = nullptr;
  stream.spare = nullptr;
  for (std::FILE* file : stream.reopened) std::fclose(file);
  stream.reopened.clear();
}

// The stand-in `stream` is, or null.
CStream* stand_in(std::FILE* stream) {
  Routing& r = routing();
  if (!r.installed || stream == nullptr) return nullptr;
  for (CStream* own : {&r.out, &r.err}) {
    if (stream == own->routed) return own;
  }
  return nullptr;
}

using Freopen = std::FILE* (*)(const char*, const char*, std::FILE*);

Freopen c_library_freopen() {
  static const auto next = reinterpret_cast<Freopen>(::dlsym(RTLD_NEXT, "freopen"));
  return next;
}

// A buffer of the case's own in the stand-in would gather every thread's writes and
// hand them to whichever thread flushes it.
bool rebuffered(std::FILE* stream) { return __fbufsize(stream) > 1 || __flbf(stream) != 0; }

}  // namespace

OutputCapture::OutputCapture() {
  Routing& r = routing();
  std::cout.flush();
  for (const RoutedCppStream& routed : cpp_streams(r)) {
    // Left in place by an earlier capture after the console buffers were gone.
    if (routed.stream.rdbuf() != &routed.buffer) routed.buffer.set_console(routed.stream.rdbuf());
    routed.stream.rdbuf(&routed.buffer);
  }
  for (CStream* stream : {&r.out, &r.err}) {
    stream->console = *stream->global;
    std::fflush(stream->console);
    stream->routed = open_routed(*stream);
    stream->spare = open_routed(*stream);
    if (stream->routed != nullptr) *stream->global = stream->routed;
  }
  r.installed = true;
}

OutputCapture::~OutputCapture() {
  Routing& r = routing();
  r.installed = false;
  if (!r.consoles_gone) {
    for (const RoutedCppStream& routed : cpp_streams(r)) {
      routed.stream.rdbuf(routed.buffer.console());
      routed.buffer.set_console(nullptr);
    }
  }
  close_stand_ins(r.out);
  close_stand_ins(r.err);
}

void reclaim_standard_streams() {
  Routing& r = routing();
  if (!r.installed) return;
  for (CStream* stream : {&r.out, &r.err}) {
    if (stream->routed == nullptr) stream->routed = open_routed(*stream);
    if (stream->routed == nullptr) continue;
    if (*stream->global != stream->routed) {
      // What the case wrote to a stream it reopened is in its file once it ends.
      if (!stream->reopened.empty() && *stream->global == stream->reopened.back())
        std::fflush(stream->reopened.back());
      *stream->global = stream->routed;
    }
    if (stream->spare == nullptr) stream->spare = open_routed(*stream);
    if (rebuffered(stream->routed)) std::setvbuf(stream->routed, nullptr, _IONBF, 0);
  }
  bool swapped = false;
  for (const RoutedCppStream& routed : cpp_streams(r)) {
    if (routed.stream.rdbuf() == &routed.buffer) continue;
    swapped = true;
    routed.stream.rdbuf(&routed.buffer);
  }
  // Asked only after a swap: turning the sync off swaps the buffers, and asking is
  // itself a write in some C++ libraries.
  if (swapped && !r.consoles_gone && !std::ios_base::sync_with_stdio(true)) {
    r.consoles_gone = true;
    for (const RoutedCppStream& routed : cpp_streams(r)) routed.buffer.set_console(nullptr);
  }
}

void capture_into(CapturedOutput* buffer) { capture_buffer = buffer; }

void write_to_case_stderr(std::string_view text) {
  if (capture_buffer != nullptr) {
    capture_buffer->append(text);
    return;
  }
  // Whatever the case wrote to stderr before must stay before the notice.
  std::fflush(stderr);
  const CaseContext* context = current_case_context();
  write_all(context != nullptr ? context->notice_fd : 2, text);
}

}  // namespace testrun

// A stand-in has no file to reopen, so the case gets a stream of its own on `path`,
// in the stand-in's place until it ends (see reclaim_standard_streams); writes through
// stdout then go to the file, as the case asked. Descriptor 1 stays as it was.
extern "C" std::FILE* freopen(const char* path, const char* mode, std::FILE* stream) {
  if (testrun::CStream* own = testrun::stand_in(stream)) {
    if (path == nullptr) {
      errno = EBADF;
      return nullptr;
    }
    std::FILE* opened = std::fopen(path, mode);
    if (opened == nullptr) return nullptr;
    try {
      own->reopened.push_back(opened);
    } catch (...) {
      std::fclose(opened);
      errno = ENOMEM;
      return nullptr;
    }
    *own->global = opened;
    return opened;
  }
  const testrun::Freopen next = testrun::c_library_freopen();
  if (next == nullptr) {
    errno = ENOSYS;
    return nullptr;
  }
  return next(path, mode, stream);
}

// Capture stands in for the process's standard streams, which a case can close,
// reopen, rebuffer or replace while it runs; this file holds the stand-ins and what
// puts them back. glibc's stdout and stderr are ordinary variables, which is what lets
// printf and friends follow a swap, and its streams made by fopencookie tell us when
// they are closed. They cannot be reopened: glibc's freopen writes through the
// wide-character state that such a stream lacks and faults. So this file also defines
// freopen for the process: a stand-in is "reopened" by a stream of its own put in its
// place, anything else goes on to the C library's freopen (as freopen64, its other
// name, which needs no lookup and works in a static program too).

#include "testrun/running/stream_routing.hpp"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string_view>
#include <vector>

#include "testrun/files/output_writer.hpp"
#include "testrun/running/case_context.hpp"

namespace corvane::testrun {
namespace {

thread_local CapturedOutput* capture_buffer = nullptr;

// The file a case reopened a stand-in on. A stream of ours too, made by fopencookie,
// so that the case may close it or reopen it again without the C library freeing
// something the runner still holds.
struct ReopenedFile {
  int fd = -1;  ///< read and changed with the stream's lock held
  std::FILE* stream = nullptr;
  std::atomic<bool> closed{false};
};

// One of the two C streams capture stands in for. Only the close hooks change
// `routed` and `spare` outside the routing's lock: they run inside fclose, with the
// stream's lock held, and must not wait for one that is held while flushing a stream.
struct CStream {
  explicit CStream(std::FILE** standard) : global(standard) {}
  std::FILE** global;                       ///< &stdout or &stderr
  std::FILE* console = nullptr;             ///< what *global held before capture
  std::atomic<std::FILE*> routed{nullptr};  ///< ours, in *global while capture is installed
  std::atomic<std::FILE*> spare{nullptr};   ///< takes over the moment a case closes `routed`
  /// Files a case reopened the stand-in on: in *global until the case ends, then
  /// flushed, and closed when capture ends, as another thread may still write to one.
  std::vector<std::unique_ptr<ReopenedFile>> reopened;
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
  std::FILE* const spare = stream->spare.exchange(nullptr);
  stream->routed.store(spare);
  *stream->global = spare != nullptr ? spare : stream->console;
  return 0;
}

ssize_t reopened_write(void* cookie, const char* text, std::size_t size) noexcept {
  while (true) {
    const ssize_t written = ::write(static_cast<ReopenedFile*>(cookie)->fd, text, size);
    if (written >= 0 || errno != EINTR) return written;
  }
}

int reopened_close(void* cookie) noexcept {
  auto* file = static_cast<ReopenedFile*>(cookie);
  file->closed.store(true);
  return ::close(file->fd);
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
  /// Held while cases' threads put the streams back or reopen them.
  std::mutex mutex;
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
  for (std::FILE* own : {stream.routed.exchange(nullptr), stream.spare.exchange(nullptr)}) {
    if (own != nullptr) std::fclose(own);
  }
  closing_ourselves = false;
  for (const std::unique_ptr<ReopenedFile>& file : stream.reopened) {
    if (!file->closed.load()) std::fclose(file->stream);
  }
  stream.reopened.clear();
}

// The C stream `stream` stands in for, when it is a stand-in or a file a case reopened
// one on; else null. With the routing's lock held.
CStream* stand_in(Routing& r, std::FILE* stream) {
  if (!r.installed || stream == nullptr) return nullptr;
  for (CStream* own : {&r.out, &r.err}) {
    if (stream == own->routed.load()) return own;
    for (const std::unique_ptr<ReopenedFile>& file : own->reopened) {
      if (file->stream == stream && !file->closed.load()) return own;
    }
  }
  return nullptr;
}

// What open() makes of fopen's mode: writing only, as a stand-in is never read.
std::optional<int> open_flags(std::string_view mode) {
  int flags = O_WRONLY | O_CREAT;
  if (mode.starts_with('w')) {
    flags |= O_TRUNC;
  } else if (mode.starts_with('a')) {
    flags |= O_APPEND;
  } else {
    return std::nullopt;
  }
  if (mode.find('x') != std::string_view::npos) flags |= O_EXCL;
  if (mode.find('e') != std::string_view::npos) flags |= O_CLOEXEC;
  return flags;
}

// Reopens `stream`, the stand-in `own` or a file a case reopened it on, on `path`: a
// stream of ours is given the new file in place of its old one, as the C library's
// freopen keeps the stream; the stand-in, which must go on routing for everyone who
// holds it, is replaced in *global by a new stream of ours. Null with errno set when
// the file cannot be opened.
std::FILE* reopen(CStream& own, std::FILE* stream, const char* path, const char* mode) {
  const std::optional<int> flags = path != nullptr ? open_flags(mode) : std::nullopt;
  if (!flags) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = ::open(path, *flags, 0666);
  if (fd < 0) return nullptr;
  for (const std::unique_ptr<ReopenedFile>& file : own.reopened) {
    if (file->stream != stream || file->closed.load()) continue;
    // The stream's lock keeps its writes, which read the descriptor, out meanwhile.
    ::flockfile(stream);
    std::fflush(stream);
    ::close(file->fd);
    file->fd = fd;
    ::funlockfile(stream);
    return stream;
  }
  auto file = std::make_unique<ReopenedFile>();
  file->fd = fd;
  const cookie_io_functions_t functions{nullptr, reopened_write, nullptr, reopened_close};
  file->stream = ::fopencookie(file.get(), "w", functions);
  if (file->stream == nullptr) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* const opened = file->stream;
  own.reopened.push_back(std::move(file));
  *own.global = opened;
  return opened;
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
    stream->routed.store(open_routed(*stream));
    stream->spare.store(open_routed(*stream));
    if (std::FILE* const routed = stream->routed.load()) *stream->global = routed;
  }
  const std::lock_guard lock(r.mutex);
  r.installed = true;
}

OutputCapture::~OutputCapture() {
  Routing& r = routing();
  {
    const std::lock_guard lock(r.mutex);
    r.installed = false;
  }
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
  const std::lock_guard lock(r.mutex);
  if (!r.installed) return;
  for (CStream* stream : {&r.out, &r.err}) {
    if (stream->routed.load() == nullptr) stream->routed.store(open_routed(*stream));
    std::FILE* const routed = stream->routed.load();
    if (routed == nullptr) continue;
    // What the case wrote to a file it reopened the stream on is in the file once it
    // ends.
    for (const std::unique_ptr<ReopenedFile>& file : stream->reopened) {
      if (!file->closed.load()) std::fflush(file->stream);
    }
    if (*stream->global != routed) *stream->global = routed;
    if (stream->spare.load() == nullptr) stream->spare.store(open_routed(*stream));
    ::flockfile(routed);
    if (rebuffered(routed)) std::setvbuf(routed, nullptr, _IONBF, 0);
    ::funlockfile(routed);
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

void write_to_case_stderr(std::string_view text, int notice_fd) {
  if (capture_buffer != nullptr) {
    capture_buffer->append(text);
    return;
  }
  // Whatever the case wrote to stderr before must stay before the notice.
  std::fflush(stderr);
  write_all(notice_fd, text);
}

void write_to_case_stderr(std::string_view text) {
  const CaseContext* context = current_case_context();
  write_to_case_stderr(text, context != nullptr ? context->notice_fd : 2);
}

}  // namespace corvane::testrun

// A stand-in has no file to reopen, so the case gets a stream of ours on `path` (for
// writing: "w" or "a", with "+", "x" or "e"), in the stand-in's place until it ends
// (see reclaim_standard_streams); writes through stdout then go to the file, as the
// case asked. Descriptor 1 stays as it was.
extern "C" std::FILE* freopen(const char* path, const char* mode, std::FILE* stream) {
  {
    corvane::testrun::Routing& r = corvane::testrun::routing();
    const std::lock_guard lock(r.mutex);
    if (corvane::testrun::CStream* own = corvane::testrun::stand_in(r, stream)) {
      try {
        return corvane::testrun::reopen(*own, stream, path, mode);
      } catch (...) {
        errno = ENOMEM;
        return nullptr;
      }
    }
  }
  // The C library's own, under the name it also has (and sanitizers also watch).
  return ::freopen64(path, mode, stream);
}

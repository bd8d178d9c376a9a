// Capture stands in for the process's standard streams, which a case can close,
// reopen, rebuffer or replace while it runs; this file holds the stand-ins and what
// puts them back. glibc's stdout and stderr are ordinary variables, which is what lets
// printf and friends follow a swap, and its streams made by fopencookie tell us when
// they are closed. Such a stream has no wide-character state and no file: the C
// library's own freopen and its wide output fault or fail on one, so the entry points
// that would (see c_library_overrides) come here for a stream of ours.
//
// A stand-in carries the number of the descriptor it stands for (1 or 2), as fileno
// tells a plain program. Writes on a case's thread go to the case's buffer while that
// descriptor is what it was when the case started; once the case points it elsewhere
// (a helper that captures through the descriptor) they follow it there, as they would
// in a plain program. So do the writes of a process forked in a case, which has no
// buffer of the runner's to go to.

#include "testrun/running/stream_routing.hpp"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "testrun/failures/crash_guard.hpp"
#include "testrun/files/output_writer.hpp"
#include "testrun/files/report_descriptors.hpp"
#include "testrun/running/c_library_overrides.hpp"
#include "testrun/running/case_context.hpp"
#include "testrun/text_helpers/wide_text.hpp"

namespace corvane::testrun {
namespace {

thread_local CapturedOutput* capture_buffer = nullptr;

// What a standard descriptor was when the calling thread's capture began: while it
// still is, the thread's writes through the streams are the case's captured output.
struct DescriptorIdentity {
  bool open = false;
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const DescriptorIdentity&, const DescriptorIdentity&) = default;
};

// Asked once or twice per case and per captured write: the status is left for fstat
// to fill, as only what it filled is read.
DescriptorIdentity identity_of(int fd) {
  struct stat status;  // NOLINT(cppcoreguidelines-pro-type-member-init): fstat fills it
  if (::fstat(fd, &status) != 0) return {};
  return {true, status.st_dev, status.st_ino};
}

thread_local std::array<DescriptorIdentity, 3> captured_descriptors{};

// True when the calling thread's writes to standard descriptor `fd` are to go to the
// descriptor itself rather than to its capture buffer.
bool writes_go_to_the_descriptor(int fd) {
  return in_forked_child() || identity_of(fd) != captured_descriptors[static_cast<std::size_t>(fd)];
}

// Where a write through a stream of standard descriptor `fd` goes on a thread that
// captures: the buffer, or the descriptor the case pointed elsewhere.
ssize_t write_captured(int fd, const char* text, std::size_t size) noexcept {
  if (writes_go_to_the_descriptor(fd)) {
    return write_all(fd, {text, size}) == 0 ? static_cast<ssize_t>(size) : -1;
  }
  try {
    capture_buffer->append(std::string_view(text, size));
  } catch (...) {
    errno = ENOMEM;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

// The file a case reopened a stand-in on. A stream of ours too, made by fopencookie,
// so that the case may close it or reopen it again without the C library freeing
// something the runner still holds.
//
// Its descriptor is closed when the case ends; the stream itself stays (another thread
// may still hold it, and its writes then fail) and is given the next file a case
// reopens a stand-in on.
struct ReopenedFile {
  int fd = -1;  ///< read and changed with the stream's lock held; -1 once released
  std::FILE* stream = nullptr;
  std::atomic<bool> closed{false};
};

// One of the two C streams capture stands in for. Only the close hooks change
// `routed` and `spare` outside the routing's lock: they run inside fclose, with the
// stream's lock held, and must not wait for one that is held while flushing a stream.
struct CStream {
  CStream(std::FILE** standard, int standard_fd) : global(standard), fd(standard_fd) {}
  std::FILE** global;                       ///< &stdout or &stderr
  int fd;                                   ///< 1 or 2
  std::FILE* console = nullptr;             ///< what *global held before capture
  std::atomic<std::FILE*> routed{nullptr};  ///< ours, in *global while capture is installed
  std::atomic<std::FILE*> spare{nullptr};   ///< takes over the moment a case closes `routed`
  /// Files a case reopened the stand-in on: in *global until the case ends, then
  /// flushed and their descriptors closed; the streams are freed when capture ends.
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
  if (capture_buffer != nullptr)
    return write_captured(static_cast<CStream*>(cookie)->fd, text, size);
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

ssize_t reopened_read(void* cookie, char* text, std::size_t size) noexcept {
  while (true) {
    const ssize_t got = ::read(static_cast<ReopenedFile*>(cookie)->fd, text, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

int reopened_seek(void* cookie, off64_t* offset, int whence) noexcept {
  const off64_t at = ::lseek64(static_cast<ReopenedFile*>(cookie)->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int reopened_close(void* cookie) noexcept {
  auto* file = static_cast<ReopenedFile*>(cookie);
  file->closed.store(true);
  return file->fd >= 0 ? ::close(file->fd) : 0;
}

// The descriptor fileno reports. A stream made by fopencookie holds -2 there, which
// fileno turns into -1; the C library reads the member for nothing else on such a
// stream but whether it is open (-1 is closed, and is what fclose leaves).
void show_descriptor(std::FILE* stream, int fd) { stream->_fileno = fd >= 0 ? fd : -2; }

std::FILE* open_routed(CStream& stream) {
  const cookie_io_functions_t functions{nullptr, routed_write, nullptr, routed_close};
  std::FILE* routed = ::fopencookie(&stream, "w", functions);
  if (routed != nullptr) {
    std::setvbuf(routed, nullptr, _IONBF, 0);
    show_descriptor(routed, stream.fd);
  }
  return routed;
}

// A C++ stream buffer without a buffer of its own: every character, single ones
// included, reaches it on the thread that wrote it, which picks the destination. The
// wide one writes what a wide stream would: the text in the thread's locale.
template <class Char>
class RoutingBuffer : public std::basic_streambuf<Char> {
  using Base = std::basic_streambuf<Char>;
  using traits_type = typename Base::traits_type;
  using int_type = typename Base::int_type;

 public:
  explicit RoutingBuffer(const CStream& c_stream) : c_stream_(c_stream) {}

  /// The stream buffer the console output goes to; null sends it to the C stream.
  void set_console(Base* console) { console_.store(console); }
  Base* console() const { return console_.load(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const Char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const Char* text, std::streamsize count) override {
    if (capture_buffer == nullptr) {
      if (Base* console = console_.load()) return console->sputn(text, count);
    }
    const std::basic_string_view<Char> piece(text, static_cast<std::size_t>(count));
    if constexpr (std::is_same_v<Char, char>) {
      return put(piece) ? count : 0;
    } else {
      try {
        const std::optional<std::string> bytes = multibyte_text(piece);
        return bytes && put(*bytes) ? count : 0;
      } catch (...) {
        return 0;
      }
    }
  }

  int sync() override {
    if (capture_buffer != nullptr) return 0;
    if (Base* console = console_.load()) return console->pubsync();
    return std::fflush(c_stream_.console);
  }

 private:
  bool put(std::string_view bytes) {
    if (capture_buffer != nullptr)
      return write_captured(c_stream_.fd, bytes.data(), bytes.size()) >= 0;
    return std::fwrite(bytes.data(), 1, bytes.size(), c_stream_.console) == bytes.size();
  }

  const CStream& c_stream_;
  std::atomic<Base*> console_{nullptr};
};

// Lives as long as the process: a C++ stream may keep pointing at these buffers after
// capture ends (below), and a stream buffer the C++ library made while capture was
// installed may keep pointing at a stand-in's address.
struct Routing {
  CStream out{&stdout, 1};
  CStream err{&stderr, 2};
  RoutingBuffer<char> cout_buffer{out};
  RoutingBuffer<char> cerr_buffer{err};
  RoutingBuffer<char> clog_buffer{err};
  RoutingBuffer<wchar_t> wcout_buffer{out};
  RoutingBuffer<wchar_t> wcerr_buffer{err};
  RoutingBuffer<wchar_t> wclog_buffer{err};
  /// Turning the sync off destroys the C++ library's own console buffers, which then
  /// are never written to or put back again.
  bool consoles_gone = false;
  /// Changed with the lock held; read without it by routed_stream.
  std::atomic<bool> installed{false};
  /// Held while cases' threads put the streams back or reopen them.
  std::mutex mutex;
};

Routing& routing() {
  static Routing* const shared = new Routing();
  return *shared;
}

template <class Char>
struct RoutedCppStream {
  std::basic_ostream<Char>& stream;
  RoutingBuffer<Char>& buffer;
};

// Hands each of the six C++ standard output streams, with its routing buffer, to `use`.
template <class Use>
void for_each_cpp_stream(Routing& r, Use&& use) {
  use(RoutedCppStream<char>{std::cout, r.cout_buffer});
  use(RoutedCppStream<char>{std::cerr, r.cerr_buffer});
  use(RoutedCppStream<char>{std::clog, r.clog_buffer});
  use(RoutedCppStream<wchar_t>{std::wcout, r.wcout_buffer});
  use(RoutedCppStream<wchar_t>{std::wcerr, r.wcerr_buffer});
  use(RoutedCppStream<wchar_t>{std::wclog, r.wclog_buffer});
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
    if (stream == own->routed.load() || stream == own->spare.load()) return own;
    for (const std::unique_ptr<ReopenedFile>& file : own->reopened) {
      if (file->stream == stream && !file->closed.load()) return own;
    }
  }
  return nullptr;
}

// What open() makes of fopen's mode, as the C library reads it: "r", "w" or "a" first,
// then any of "+", "b", "x", "e" up to a comma (after which ",ccs=" names a character
// set, which a stream of ours writes as bytes regardless).
std::optional<int> open_flags(std::string_view mode) {
  if (mode.empty()) return std::nullopt;
  const std::string_view flag_letters = mode.substr(1, mode.find(',') - 1);
  const bool update = flag_letters.find('+') != std::string_view::npos;
  int flags = 0;
  switch (mode.front()) {
    case 'r':
      flags = update ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      return std::nullopt;
  }
  if (flag_letters.find('x') != std::string_view::npos && mode.front() != 'r') flags |= O_EXCL;
  if (flag_letters.find('e') != std::string_view::npos) flags |= O_CLOEXEC;
  return flags;
}

// The file `stream` was reopened on, while its descriptor is held; else null.
ReopenedFile* reopened_file(CStream& own, std::FILE* stream) {
  for (const std::unique_ptr<ReopenedFile>& file : own.reopened) {
    if (file->stream == stream && !file->closed.load()) return file->fd >= 0 ? file.get() : nullptr;
  }
  return nullptr;
}

// Gives `file` the descriptor `fd` in place of the one it has; its stream's lock keeps
// its writes, which read the descriptor, out meanwhile. What it wrote goes to the old
// file first, and what it had read ahead of the case is dropped with it.
void replace_descriptor(ReopenedFile& file, int fd) {
  ::flockfile(file.stream);
  std::fflush(file.stream);
  ::__fpurge(file.stream);
  if (file.fd >= 0) ::close(file.fd);
  file.fd = fd;
  show_descriptor(file.stream, fd);
  ::funlockfile(file.stream);
}

// Reopens `stream`, the stand-in `own` or a file a case reopened it on, on `path`: a
// stream of ours is given the new file in place of its old one, as the C library's
// freopen keeps the stream; the stand-in, which must go on routing for everyone who
// holds it, is replaced in *global by a stream of ours (one whose file was released,
// or a new one). Without a path the stream keeps its file in the new mode: a stand-in
// takes any mode as it is, a reopened file is opened again through /proc, as the C
// library does. Null with errno set when the file cannot be opened.
std::FILE* reopen(CStream& own, std::FILE* stream, const char* path, const char* mode) {
  const std::optional<int> flags = mode != nullptr ? open_flags(mode) : std::nullopt;
  if (!flags) {
    errno = EINVAL;
    return nullptr;
  }
  ReopenedFile* const current = reopened_file(own, stream);
  std::string again;
  if (path == nullptr) {
    if (current == nullptr) return stream;
    again = "/proc/self/fd/" + std::to_string(current->fd);
    path = again.c_str();
  }
  const int fd = ::open(path, *flags, 0666);
  if (fd < 0) return nullptr;
  if (current != nullptr) {
    replace_descriptor(*current, fd);
    return stream;
  }
  for (const std::unique_ptr<ReopenedFile>& file : own.reopened) {
    if (file->closed.load() || file->fd >= 0) continue;
    replace_descriptor(*file, fd);
    *own.global = file->stream;
    return file->stream;
  }
  auto file = std::make_unique<ReopenedFile>();
  file->fd = fd;
  const cookie_io_functions_t functions{reopened_read, reopened_write, reopened_seek,
                                        reopened_close};
  file->stream = ::fopencookie(file.get(), "r+", functions);
  if (file->stream == nullptr) {
    ::close(fd);
    return nullptr;
  }
  show_descriptor(file->stream, fd);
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
  link_c_library_overrides();
  Routing& r = routing();
  std::cout.flush();
  std::wcout.flush();
  for_each_cpp_stream(r, [](const auto& routed) {
    // Left in place by an earlier capture after the console buffers were gone.
    if (routed.stream.rdbuf() != &routed.buffer) routed.buffer.set_console(routed.stream.rdbuf());
    routed.stream.rdbuf(&routed.buffer);
  });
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
    for_each_cpp_stream(r, [](const auto& routed) {
      routed.stream.rdbuf(routed.buffer.console());
      routed.buffer.set_console(nullptr);
    });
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
    // ends, and the descriptor is given back.
    for (const std::unique_ptr<ReopenedFile>& file : stream->reopened) {
      if (!file->closed.load() && file->fd >= 0) replace_descriptor(*file, -1);
    }
    if (*stream->global != routed) *stream->global = routed;
    if (stream->spare.load() == nullptr) stream->spare.store(open_routed(*stream));
    ::flockfile(routed);
    if (rebuffered(routed)) std::setvbuf(routed, nullptr, _IONBF, 0);
    ::funlockfile(routed);
  }
  bool swapped = false;
  for_each_cpp_stream(r, [&swapped](const auto& routed) {
    if (routed.stream.rdbuf() == &routed.buffer) return;
    swapped = true;
    routed.stream.rdbuf(&routed.buffer);
  });
  // Asked only after a swap: turning the sync off swaps the buffers, and asking is
  // itself a write in some C++ libraries.
  if (swapped && !r.consoles_gone && !std::ios_base::sync_with_stdio(true)) {
    r.consoles_gone = true;
    for_each_cpp_stream(r, [](const auto& routed) { routed.buffer.set_console(nullptr); });
  }
}

void capture_into(CapturedOutput* buffer) {
  capture_buffer = buffer;
  if (buffer == nullptr) return;
  for (const int fd : {1, 2}) captured_descriptors[static_cast<std::size_t>(fd)] = identity_of(fd);
}

// Without the routing's lock: the wide-character functions ask this with the stream's
// lock perhaps held by the caller (putwc_unlocked inside flockfile), and the lock order
// elsewhere is the routing's first. A file a case reopened a stand-in on is in *global
// while the case runs.
bool routed_stream(std::FILE* stream) {
  Routing& r = routing();
  if (stream == nullptr || !r.installed.load()) return false;
  for (const CStream* own : {&r.out, &r.err}) {
    if (stream == own->routed.load() || stream == own->spare.load() ||
        stream == __atomic_load_n(own->global, __ATOMIC_RELAXED))
      return true;
  }
  return false;
}

std::optional<std::FILE*> reopen_routed(const char* path, const char* mode, std::FILE* stream) {
  Routing& r = routing();
  const std::lock_guard lock(r.mutex);
  CStream* own = stand_in(r, stream);
  if (own == nullptr) return std::nullopt;
  try {
    return reopen(*own, stream, path, mode);
  } catch (...) {
    errno = ENOMEM;
    return nullptr;
  }
}

// No lock: the child has this thread alone, and whoever held the routing's lock at the
// fork did not come along.
void route_streams_to_descriptors_in_child() noexcept {
  capture_buffer = nullptr;
  Routing& r = routing();
  for (std::FILE* stream : {r.out.console, r.err.console, stdout, stderr}) {
    if (stream != nullptr) ::__fpurge(stream);
  }
}

void flush_standard_streams_in_child() noexcept {
  Routing& r = routing();
  for (std::FILE* stream : {stdout, stderr, r.out.console, r.err.console}) {
    if (stream != nullptr) std::fflush(stream);
  }
}

void write_to_case_stderr(std::string_view text, int notice_fd) {
  if (capture_buffer != nullptr) {
    capture_buffer->append(text);
    return;
  }
  // Whatever the case wrote to stderr before must stay before the notice.
  std::fflush(stderr);
  restore_report_descriptor(notice_fd);
  write_all(notice_fd, text);
}

void write_to_case_stderr(std::string_view text) {
  const CaseContext* context = current_case_context();
  write_to_case_stderr(text, context != nullptr ? context->notice_fd : 2);
}

}  // namespace corvane::testrun

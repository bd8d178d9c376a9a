// Why the runner's library defines these C library functions for the whole program:
// while cases run in-process, stdout and stderr are capture's stand-ins (see
// stream_routing), streams made by fopencookie, which have no wide-character state and
// no file. On such a stream the C library's freopen, putwc and putwchar fault, and
// fputwc, fputws and the wprintf family fail and lose their text. So for a stream of
// capture's, the definitions below do the work as a plain program's stream would (the
// wide text converted in the calling thread's locale, then written through the
// stream); for any other stream they call the C library's own, found with
// dlsym(RTLD_NEXT) so that a sanitizer watching the call still sees it, the first time
// it is needed, so that a suite that uses none of them pays nothing. Each is listed,
// with its reason, in docs/runner-reference.md.
//
// The fortified forms (__wprintf_chk and the others) are what the wprintf family
// becomes under _FORTIFY_SOURCE, so they are defined too; this file itself is built
// without it, so that the C library's headers do not turn the definitions into calls.

#undef _FORTIFY_SOURCE
#include "testrun/running/c_library_overrides.hpp"

#include <dlfcn.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

#include "testrun/running/stream_routing.hpp"
#include "testrun/text_helpers/wide_text.hpp"

namespace corvane::testrun {
namespace {

// The C library's own definition of one entry point.
template <class Function>
class CLibraryEntry {
 public:
  explicit constexpr CLibraryEntry(const char* name) : name_(name) {}

  /// Null (errno ENOSYS) when the C library has none.
  Function* get() {
    Function* found = function_.load(std::memory_order_acquire);
    if (found != nullptr) return found;
    found = std::bit_cast<Function*>(::dlsym(RTLD_NEXT, name_));
    if (found == nullptr) errno = ENOSYS;
    function_.store(found, std::memory_order_release);
    return found;
  }

 private:
  const char* name_;
  std::atomic<Function*> function_{nullptr};
};

using Reopen = std::FILE*(const char*, const char*, std::FILE*);
using Orient = int(std::FILE*, int);
using PutWide = wint_t(wchar_t, std::FILE*);
using PutWideOut = wint_t(wchar_t);
using PutWideText = int(const wchar_t*, std::FILE*);
using PrintWide = int(std::FILE*, const wchar_t*, va_list);
using PrintWideChecked = int(std::FILE*, int, const wchar_t*, va_list);

CLibraryEntry<Reopen> c_freopen{"freopen"};
CLibraryEntry<Reopen> c_freopen64{"freopen64"};
CLibraryEntry<Orient> c_fwide{"fwide"};
CLibraryEntry<PutWide> c_fputwc{"fputwc"};
CLibraryEntry<PutWide> c_putwc{"putwc"};
CLibraryEntry<PutWide> c_fputwc_unlocked{"fputwc_unlocked"};
CLibraryEntry<PutWide> c_putwc_unlocked{"putwc_unlocked"};
CLibraryEntry<PutWideOut> c_putwchar{"putwchar"};
CLibraryEntry<PutWideOut> c_putwchar_unlocked{"putwchar_unlocked"};
CLibraryEntry<PutWideText> c_fputws{"fputws"};
CLibraryEntry<PutWideText> c_fputws_unlocked{"fputws_unlocked"};
CLibraryEntry<PrintWide> c_vfwprintf{"vfwprintf"};
CLibraryEntry<PrintWideChecked> c_vfwprintf_chk{"__vfwprintf_chk"};

// Writes `text` through `stream`, a stream of capture's; false on failure.
bool put_wide(std::wstring_view text, std::FILE* stream) {
  try {
    const std::optional<std::string> bytes = multibyte_text(text);
    return bytes && std::fwrite(bytes->data(), 1, bytes->size(), stream) == bytes->size();
  } catch (...) {
    errno = ENOMEM;
    return false;
  }
}

wint_t put_wide_character(wchar_t c, std::FILE* stream) {
  return put_wide({&c, 1}, stream) ? static_cast<wint_t>(c) : WEOF;
}

// The C library formats into a wide memory stream, which is exact however long the
// text; what it made goes out as put_wide sends it. The count of wide characters, as
// the wprintf family returns, or -1. `flag` is the fortified forms' own.
int print_wide_formatted(std::FILE* stream, const wchar_t* format, va_list arguments,
                         std::optional<int> flag) {
  wchar_t* text = nullptr;
  std::size_t length = 0;
  std::FILE* memory = ::open_wmemstream(&text, &length);
  if (memory == nullptr) return -1;
  int count = -1;
  if (flag) {
    if (PrintWideChecked* real = c_vfwprintf_chk.get())
      count = real(memory, *flag, format, arguments);
  } else if (PrintWide* real = c_vfwprintf.get()) {
    count = real(memory, format, arguments);
  }
  const bool closed = std::fclose(memory) == 0;
  const bool written = count >= 0 && closed && put_wide({text, length}, stream);
  std::free(text);
  return written ? count : -1;
}

}  // namespace

void link_c_library_overrides() {}

}  // namespace corvane::testrun

namespace testrun = corvane::testrun;

// A stand-in reopened keeps routing for every other holder of it; see reopen_routed.
extern "C" std::FILE* freopen(const char* path, const char* mode, std::FILE* stream) {
  if (const std::optional<std::FILE*> ours = testrun::reopen_routed(path, mode, stream))
    return *ours;
  testrun::Reopen* real = testrun::c_freopen.get();
  return real != nullptr ? real(path, mode, stream) : nullptr;
}

// What freopen is called under large-file support (-D_FILE_OFFSET_BITS=64), the same on
// a 64-bit system.
extern "C" std::FILE* freopen64(const char* path, const char* mode, std::FILE* stream) {
  if (const std::optional<std::FILE*> ours = testrun::reopen_routed(path, mode, stream))
    return *ours;
  testrun::Reopen* real = testrun::c_freopen64.get();
  return real != nullptr ? real(path, mode, stream) : nullptr;
}

// A stream of capture's takes wide and narrow output alike, so it has no orientation to
// keep: it answers the one asked for.
extern "C" int fwide(std::FILE* stream, int mode) noexcept {
  if (testrun::routed_stream(stream)) return mode > 0 ? 1 : (mode < 0 ? -1 : 0);
  testrun::Orient* real = testrun::c_fwide.get();
  return real != nullptr ? real(stream, mode) : 0;
}

namespace {

wint_t put_wide(testrun::CLibraryEntry<testrun::PutWide>& entry, wchar_t c, std::FILE* stream) {
  if (testrun::routed_stream(stream)) return testrun::put_wide_character(c, stream);
  testrun::PutWide* real = entry.get();
  return real != nullptr ? real(c, stream) : WEOF;
}

int put_wide_text(testrun::CLibraryEntry<testrun::PutWideText>& entry, const wchar_t* text,
                  std::FILE* stream) {
  if (testrun::routed_stream(stream)) return testrun::put_wide(text, stream) ? 0 : -1;
  testrun::PutWideText* real = entry.get();
  return real != nullptr ? real(text, stream) : -1;
}

int print_wide(std::FILE* stream, const wchar_t* format, va_list arguments) {
  if (testrun::routed_stream(stream))
    return testrun::print_wide_formatted(stream, format, arguments, std::nullopt);
  testrun::PrintWide* real = testrun::c_vfwprintf.get();
  return real != nullptr ? real(stream, format, arguments) : -1;
}

int print_wide_checked(std::FILE* stream, int flag, const wchar_t* format, va_list arguments) {
  if (testrun::routed_stream(stream))
    return testrun::print_wide_formatted(stream, format, arguments, flag);
  testrun::PrintWideChecked* real = testrun::c_vfwprintf_chk.get();
  return real != nullptr ? real(stream, flag, format, arguments) : -1;
}

}  // namespace

extern "C" wint_t fputwc(wchar_t c, std::FILE* stream) {
  return put_wide(testrun::c_fputwc, c, stream);
}
extern "C" wint_t putwc(wchar_t c, std::FILE* stream) {
  return put_wide(testrun::c_putwc, c, stream);
}
extern "C" wint_t fputwc_unlocked(wchar_t c, std::FILE* stream) {
  return put_wide(testrun::c_fputwc_unlocked, c, stream);
}
extern "C" wint_t putwc_unlocked(wchar_t c, std::FILE* stream) {
  return put_wide(testrun::c_putwc_unlocked, c, stream);
}
extern "C" wint_t putwchar(wchar_t c) {
  if (testrun::routed_stream(stdout)) return testrun::put_wide_character(c, stdout);
  testrun::PutWideOut* real = testrun::c_putwchar.get();
  return real != nullptr ? real(c) : WEOF;
}
extern "C" wint_t putwchar_unlocked(wchar_t c) {
  if (testrun::routed_stream(stdout)) return testrun::put_wide_character(c, stdout);
  testrun::PutWideOut* real = testrun::c_putwchar_unlocked.get();
  return real != nullptr ? real(c) : WEOF;
}
extern "C" int fputws(const wchar_t* text, std::FILE* stream) {
  return put_wide_text(testrun::c_fputws, text, stream);
}
extern "C" int fputws_unlocked(const wchar_t* text, std::FILE* stream) {
  return put_wide_text(testrun::c_fputws_unlocked, text, stream);
}

extern "C" int vfwprintf(std::FILE* stream, const wchar_t* format, va_list arguments) {
  return print_wide(stream, format, arguments);
}
extern "C" int vwprintf(const wchar_t* format, va_list arguments) {
  return print_wide(stdout, format, arguments);
}
extern "C" int fwprintf(std::FILE* stream, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int count = print_wide(stream, format, arguments);
  va_end(arguments);
  return count;
}
extern "C" int wprintf(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int count = print_wide(stdout, format, arguments);
  va_end(arguments);
  return count;
}

extern "C" int __vfwprintf_chk(std::FILE* stream, int flag, const wchar_t* format,
                               va_list arguments) {
  return print_wide_checked(stream, flag, format, arguments);
}
extern "C" int __vwprintf_chk(int flag, const wchar_t* format, va_list arguments) {
  return print_wide_checked(stdout, flag, format, arguments);
}
extern "C" int __fwprintf_chk(std::FILE* stream, int flag, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int count = print_wide_checked(stream, flag, format, arguments);
  va_end(arguments);
  return count;
}
extern "C" int __wprintf_chk(int flag, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int count = print_wide_checked(stdout, flag, format, arguments);
  va_end(arguments);
  return count;
}

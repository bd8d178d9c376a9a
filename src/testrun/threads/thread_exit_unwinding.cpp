// The unwinder's own interface, because of how our programs are linked: with the C++
// runtime and the unwinder linked in (-static-libgcc, see cmake/linking.cmake), the
// program has a copy of the unwinder of its own, while pthread_exit (and a
// cancellation) ends a thread through the shared one the C library loads. That one
// calls the program's personality routine, which calls back into the program's copy,
// whose table of register sizes is filled only the first time that copy itself
// unwinds: until then it finds the table empty and aborts the process. One unwinding
// step of its own, a backtrace stopped at its first frame, fills the table. It is taken
// only on the way to ending a thread, as it touches pages a run otherwise leaves alone;
// where the unwinder is shared (sanitizer builds, a suite linked another way) it
// changes nothing. The C library's functions are found past the runner's stand-ins as
// pthread_create's are (see platform_thread), on their first use.

#include "testrun/threads/thread_exit_unwinding.hpp"

#include <dlfcn.h>
#include <unwind.h>

#include <cerrno>
#include <cstdlib>

namespace corvane::testrun {
namespace {

_Unwind_Reason_Code stop_at_once(_Unwind_Context*, void*) { return _URC_END_OF_STACK; }

template <class Function>
Function next_definition(const char* name) noexcept {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

void prepare_thread_exit_unwinding() noexcept {
  static const bool prepared = [] {
    _Unwind_Backtrace(stop_at_once, nullptr);
    return true;
  }();
  static_cast<void>(prepared);
}

void exit_system_thread(void* value) {
  using Exit = void (*)(void*);
  static const Exit next = next_definition<Exit>("pthread_exit");
  prepare_thread_exit_unwinding();
  if (next != nullptr) next(value);
  // Without the C library's own there is no way to end the thread alone.
  std::abort();
}

int cancel_system_thread(pthread_t thread) noexcept {
  using Cancel = int (*)(pthread_t);
  static const Cancel next = next_definition<Cancel>("pthread_cancel");
  prepare_thread_exit_unwinding();
  return next != nullptr ? next(thread) : ENOSYS;
}

}  // namespace corvane::testrun

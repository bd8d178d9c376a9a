// The unwinder's own interface, because of how our programs are linked: with the C++
// runtime and the unwinder linked in (-static-libgcc, see cmake/linking.cmake), the
// program has a copy of the unwinder of its own, while pthread_exit ends a thread
// through the shared one the C library loads. That one calls the program's personality
// routine, which calls back into the program's copy, whose table of register sizes is
// filled only the first time that copy itself unwinds: until then it finds the table
// empty and aborts the process. One unwinding step of its own, a backtrace stopped at
// its first frame, fills the table. Where the unwinder is shared (sanitizer builds, a
// suite linked another way) the step costs the same little and changes nothing.

#include "testrun/threads/thread_exit_unwinding.hpp"

#include <unwind.h>

namespace corvane::testrun {
namespace {

_Unwind_Reason_Code stop_at_once(_Unwind_Context*, void*) { return _URC_END_OF_STACK; }

}  // namespace

void prepare_thread_exit_unwinding() noexcept {
  static const bool prepared = [] {
    _Unwind_Backtrace(stop_at_once, nullptr);
    return true;
  }();
  static_cast<void>(prepared);
}

}  // namespace corvane::testrun

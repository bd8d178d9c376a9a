#pragma once
// Making pthread_exit (and a cancellation) work in a program that carries its own copy
// of the unwinder.

namespace corvane::testrun {

/// Sets up, once per process, what the unwinder linked into the program needs before
/// the C library's unwinder can call it to end a thread. Cheap after the first call.
void prepare_thread_exit_unwinding() noexcept;

}  // namespace corvane::testrun

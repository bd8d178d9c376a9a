#pragma once
// Ending a thread by unwinding it (pthread_exit, a cancellation) in a program that
// carries its own copy of the unwinder.

#include <pthread.h>

namespace corvane::testrun {

/// Sets up, once per process, what the unwinder linked into the program needs before
/// the C library's unwinder can call it to end a thread. Cheap after the first call.
void prepare_thread_exit_unwinding() noexcept;

/// pthread_exit and pthread_cancel as the C library (or a sanitizer in front of it)
/// defines them, past the stand-ins the runner defines, the unwinder prepared first.
[[noreturn]] void exit_system_thread(void* value);
int cancel_system_thread(pthread_t thread) noexcept;

}  // namespace corvane::testrun

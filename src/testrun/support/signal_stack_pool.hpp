#pragma once
// Memory for signal handlers' stacks, kept apart from the stacks of the threads they
// serve and reused from one thread to the next.

#include <cstddef>

namespace testrun {

/// Size of one signal stack: room for the crash report's handler and what it calls.
inline constexpr std::size_t signal_stack_size = std::size_t{64} << 10;

/// A signal stack of `signal_stack_size` bytes that no other thread uses until it is
/// given back; null when the system has no memory for one (the thread then goes
/// without, as a plain thread would). Thread-safe.
void* take_signal_stack() noexcept;

/// Makes `stack` (from `take_signal_stack`, or null) free for another thread. The
/// thread it served must no longer be able to run a handler on it: it has ended, or
/// put back the signal stack it had before.
void give_back_signal_stack(void* stack) noexcept;

}  // namespace testrun

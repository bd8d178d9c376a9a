#pragma once
// Thread stacks, each with a signal stack beside it, kept from one thread to the next.

#include <cstddef>

namespace corvane::testrun {

/// Size of a signal stack: room for the crash report's handler and what it calls.
inline constexpr std::size_t signal_stack_size = std::size_t{64} << 10;

/// The least a guard region below a thread's stack spans, whatever the stack's size.
inline constexpr std::size_t minimum_guard_region = std::size_t{1} << 20;

/// The unreadable region below a stack of `stack_size` bytes: as large as the stack,
/// and `minimum_guard_region` at least, so that a frame up to twice the stack faults.
std::size_t guard_region_size(std::size_t stack_size) noexcept;

/// Memory for one thread: its stack above its guard region, and a stack for its signal
/// handlers outside it.
struct StackBlock {
  void* stack = nullptr;  ///< lowest address of the thread's stack; null: none was had
  std::size_t stack_size = 0;
  void* signal_stack = nullptr;  ///< `signal_stack_size` bytes; null: none was had
};

/// A block whose thread stack holds `stack_size` bytes, that no other thread uses until
/// it is given back; one whose `stack` is null when the system has no memory for it.
/// A `stack_size` of 0 asks for a signal stack alone, for a thread whose own stack the
/// C library made. Thread-safe.
StackBlock take_stack(std::size_t stack_size) noexcept;

/// Makes `block` free for another thread. The thread it served must have ended, its
/// join returned: nothing runs on either stack any more.
void give_back_stack(const StackBlock& block) noexcept;

}  // namespace corvane::testrun

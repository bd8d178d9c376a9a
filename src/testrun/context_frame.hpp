#pragma once
// The scoped context of a thread: what `testrun::note` and `TESTRUN_CAPTURE` put on it
// while they live, shown with every failure the thread reports meanwhile.

#include <string>

namespace corvane::testrun::detail {

/// One piece of context, on its thread's chain from the innermost outwards. Nothing is
/// formatted until a failure asks: a frame is three pointers.
struct ContextFrame {
  /// Appends the text of `owner`, the object the frame belongs to, to `out`.
  void (*write)(std::string& out, const void* owner) = nullptr;
  const void* owner = nullptr;
  ContextFrame* outer = nullptr;
};

/// Puts `frame` innermost on the calling thread's chain.
void push_context(ContextFrame& frame) noexcept;
/// Takes `frame` off the calling thread's chain.
void pop_context(ContextFrame& frame) noexcept;
/// "\ncontext:" and a line per frame of the calling thread, outermost first; nothing
/// when there is none.
void append_context(std::string& out);

}  // namespace corvane::testrun::detail

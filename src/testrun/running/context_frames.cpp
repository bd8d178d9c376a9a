#include <cstddef>

#include "testrun/context_frame.hpp"

namespace corvane::testrun::detail {
namespace {

thread_local ContextFrame* innermost = nullptr;

void append_outward(std::string& out, const ContextFrame* frame) {
  if (frame == nullptr) return;
  append_outward(out, frame->outer);
  out += "\n  ";
  const std::size_t start = out.size();
  frame->write(out, frame->owner);
  // A text of several lines: the lines after its first indented under it.
  for (std::size_t at = out.find('\n', start); at != std::string::npos; at = out.find('\n', at + 1))
    out.insert(at + 1, "    ");
}

}  // namespace

void push_context(ContextFrame& frame) noexcept {
  frame.outer = innermost;
  innermost = &frame;
}

void pop_context(ContextFrame& frame) noexcept {
  // Frames end in the order they began, innermost first, unless one was made on the heap.
  if (innermost == &frame) {
    innermost = frame.outer;
    return;
  }
  for (ContextFrame* at = innermost; at != nullptr; at = at->outer) {
    if (at->outer == &frame) {
      at->outer = frame.outer;
      return;
    }
  }
}

void append_context(std::string& out) {
  if (innermost == nullptr) return;
  out += "\ncontext:";
  append_outward(out, innermost);
}

}  // namespace corvane::testrun::detail

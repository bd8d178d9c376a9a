#pragma once
// A thread that a case starts to do part of its work.

#include <functional>
#include <memory>

namespace corvane::testrun {

/// Runs `work` on a new thread that works for the case which started it: what it
/// writes is captured with the case's output, and a failing check on it (or an
/// exception it lets out) fails that case. Its stack is as deep as a case's, and a
/// crash on it is reported with its case.
///
/// Join it before the case returns; the destructor joins when that was not done. A
/// case that returns with a helper not joined is not over until the helper's work is:
/// the runner waits for it, shows what it wrote, and fails the case for it (a helper
/// kept in a static outlives its case in nothing but the object).
///
/// Started outside any case it is a plain thread. A failing check on a thread that was
/// not started this way cannot be tied to any case: the runner reports it, with the
/// cases that were running, and ends the run.
class HelperThread {
 public:
  /// Throws std::system_error when the system cannot start a thread.
  explicit HelperThread(std::function<void()> work);
  ~HelperThread();
  HelperThread(HelperThread&& other) noexcept;
  /// Joins the thread this one held, if any, before taking `other`'s.
  HelperThread& operator=(HelperThread&& other) noexcept;
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  /// Waits for the thread to end and adds what it wrote to the calling thread's output.
  void join();

  /// True until joined (and not moved from).
  bool joinable() const noexcept;

  /// Where the thread, its output and its place among its case's helpers live, so
  /// that moving the object moves none of them.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace corvane::testrun

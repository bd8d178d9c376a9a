#pragma once
// A thread that a case starts to do part of its work.

#include <functional>
#include <memory>
#include <thread>

namespace testrun {

class CapturedOutput;

/// Runs `work` on a new thread that works for the case which started it: what it
/// writes is captured with the case's output, and a failing check on it (or an
/// exception it lets out) fails that case. Join it before the case returns; the
/// destructor joins when that was not done.
///
/// A failing check on a thread that was not started this way cannot be tied to any
/// case: the runner reports it, with the cases that were running, and ends the run.
class HelperThread {
 public:
  explicit HelperThread(std::function<void()> work);
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  /// Waits for the thread to end and adds what it wrote to the calling thread's output.
  void join();

 private:
  /// What the thread wrote, held apart until the join; null without capture.
  std::unique_ptr<CapturedOutput> output_;
  std::thread thread_;
};

}  // namespace testrun

#include "testrun/helper_thread.hpp"

#include <exception>
#include <utility>
#include <vector>

#include "testrun/execution/captured_output.hpp"
#include "testrun/execution/case_context.hpp"
#include "testrun/execution/crash_guard.hpp"
#include "testrun/execution/failure_notice.hpp"
#include "testrun/execution/stream_routing.hpp"
#include "testrun/support/platform_thread.hpp"

namespace testrun {
namespace {

// An exception's throw site is gone by the time it is caught, so only the case's
// declaration can be pointed at.
//
// Runs `work`, and when it stops with a failure writes the notice where this thread's
// output goes and returns the failure.
std::optional<HelperFailure> run_guarded(const std::function<void()>& work,
                                         SourcePosition declared_at) {
  std::vector<void*> backtrace;
  std::optional<HelperFailure> failure;
  try {
    work();
    return std::nullopt;
  } catch (CaseFailure& stop) {
    backtrace = std::move(stop.backtrace);
    failure = HelperFailure{std::move(stop.message), stop.where, {}};
  } catch (const std::exception& error) {
    failure = HelperFailure{error.what(), declared_at, {}};
  } catch (...) {
    failure = HelperFailure{
        "a helper thread threw an exception that is not a std::exception", declared_at, {}};
  }
  failure->notice = failure_notice({.thread_name = current_thread_name(),
                                    .thread_id = current_thread_id(),
                                    .where = failure->where,
                                    .message = failure->message,
                                    .backtrace = &backtrace});
  write_to_case_stderr(failure->notice);
  return failure;
}

}  // namespace

HelperThread::HelperThread(std::function<void()> work) {
  CaseContext* const context = current_case_context();
  if (context != nullptr && context->capture)
    output_ = std::make_unique<CapturedOutput>(context->spill);
  thread_ = std::thread([this, context, work = std::move(work)] {
    if (context == nullptr) {
      work();  // a plain thread: nothing to report to
      return;
    }
    const CaseContextScope scope(context);
    const CaseDescriptor& descriptor = *context->descriptor;
    name_current_thread(descriptor.name);
    // Until the join hands it to the case, a crash report can reach what the thread
    // wrote only from here.
    const RunningCase running(descriptor, output_.get(), RunningCase::Role::Helper);
    capture_into(output_.get());
    std::optional<HelperFailure> failure = run_guarded(work, descriptor.declared_at());
    capture_into(nullptr);
    if (!failure) return;
    const std::lock_guard lock(context->mutex);
    if (!context->helper_failure) context->helper_failure = std::move(failure);
  });
}

HelperThread::~HelperThread() { join(); }

void HelperThread::join() {
  if (!thread_.joinable()) return;
  thread_.join();
  if (output_ && !output_->empty())
    output_->for_each_piece([](std::string_view piece) { write_to_case_stderr(piece); });
}

}  // namespace testrun

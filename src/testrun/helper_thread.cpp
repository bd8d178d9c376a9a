#include "testrun/helper_thread.hpp"

#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "testrun/capture/captured_output.hpp"
#include "testrun/failures/crash_guard.hpp"
#include "testrun/failures/failure_notice.hpp"
#include "testrun/running/case_context.hpp"
#include "testrun/running/helper_tracking.hpp"
#include "testrun/running/stream_routing.hpp"
#include "testrun/threads/platform_thread.hpp"

namespace corvane::testrun {
namespace {

// An exception's throw site is gone by the time it is caught, so only the case's
// declaration can be pointed at.
//
// Runs `work`, and when it stops with a failure writes the notice where this thread's
// output goes and returns the failure.
std::optional<RecordedFailure> run_guarded(const std::function<void()>& work,
                                           SourcePosition declared_at) {
  std::vector<void*> backtrace;
  std::optional<RecordedFailure> failure;
  try {
    work();
    return std::nullopt;
  } catch (CaseFailure& stop) {
    backtrace = std::move(stop.backtrace);
    failure = RecordedFailure{std::move(stop.message), stop.where, {}};
  } catch (const CaseSkipped&) {
    // Other threads of the case may still be checking; only its own thread can tell
    // that nothing is left to try.
    failure = RecordedFailure{
        "testrun::skip was called on a helper thread; only the case's own thread can skip it",
        declared_at,
        {}};
  } catch (const std::exception& error) {
    failure = RecordedFailure{error.what(), declared_at, {}};
  } catch (...) {
    // pthread_exit ends the helper's work here, as it would a plain thread's.
    detail::rethrow_if_forced_unwind();
    failure = RecordedFailure{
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

// Tells the case's end that the helper's work is over, however the work ended.
class WorkDone {
 public:
  explicit WorkDone(HelperRecord& record) : record_(record) {}
  ~WorkDone() { helper_work_done(record_); }
  WorkDone(const WorkDone&) = delete;
  WorkDone& operator=(const WorkDone&) = delete;

 private:
  HelperRecord& record_;
};

// What the thread writes goes to `output` while alive.
class CapturedHere {
 public:
  explicit CapturedHere(CapturedOutput* output) { capture_into(output); }
  ~CapturedHere() { capture_into(nullptr); }
  CapturedHere(const CapturedHere&) = delete;
  CapturedHere& operator=(const CapturedHere&) = delete;
};

}  // namespace

struct HelperThread::State {
  PlatformThread thread;
  std::unique_ptr<CapturedOutput> output;  ///< held apart until the join; null without capture
  HelperRecord record;
  bool joined = false;
};

namespace {

// Everything of the case's is let go before the case's end is told the work is done:
// from then on the case may end and its context go. The work may also end the thread
// (pthread_exit), on the way out through the same steps.
void work_for_case(HelperThread::State& state, CaseContext* context,
                   const std::function<void()>& work) {
  const WorkDone done(state.record);
  const CaseContextScope scope(context);
  const CaseDescriptor& descriptor = *context->descriptor;
  name_current_thread(descriptor.name);
  // Until the case's end or the join hands it on, a crash report can reach what the
  // thread wrote only from here.
  const CaseThreadMark running(descriptor, state.output.get(), CaseThreadMark::Role::Helper);
  std::optional<RecordedFailure> failure;
  {
    const CapturedHere captured(state.output.get());
    failure = run_guarded(work, descriptor.declared_at());
  }
  if (failure) {
    const std::lock_guard lock(context->mutex);
    if (!context->helper_failure) context->helper_failure = std::move(failure);
  }
}

}  // namespace

HelperThread::HelperThread(std::function<void()> work) : state_(std::make_unique<State>()) {
  CaseContext* const context = current_case_context();
  State& state = *state_;
  if (context != nullptr) {
    if (context->capture) state.output = std::make_unique<CapturedOutput>(*context->spill);
    state.record.context = context;
    state.record.output = state.output.get();
    enlist_helper(state.record);
  }
  const std::string_view name = context != nullptr ? context->descriptor->name : "helper";
  const int error =
      state.thread.start(name, case_stack_size, [&state, context, work = std::move(work)] {
        if (context == nullptr) {
          work();  // a plain thread: nothing to report to
          return;
        }
        work_for_case(state, context, work);
      });
  if (error != 0) {
    release_helper(state.record);
    state.joined = true;
    throw std::system_error(error, std::generic_category(),
                            "testrun::HelperThread could not start a thread");
  }
}

HelperThread::~HelperThread() { join(); }

HelperThread::HelperThread(HelperThread&& other) noexcept = default;

HelperThread& HelperThread::operator=(HelperThread&& other) noexcept {
  if (this != &other) {
    join();
    state_ = std::move(other.state_);
  }
  return *this;
}

bool HelperThread::joinable() const noexcept { return state_ != nullptr && !state_->joined; }

void HelperThread::join() {
  if (!joinable()) return;
  state_->thread.join();
  state_->joined = true;
  const bool still_ours = release_helper(state_->record);
  if (still_ours) show_helper_output(state_->output.get());
}

}  // namespace corvane::testrun

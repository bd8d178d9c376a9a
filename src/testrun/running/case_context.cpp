#include "testrun/running/case_context.hpp"

#include <unistd.h>

#include <utility>

#include "testrun/context_frame.hpp"
#include "testrun/failures/crash_guard.hpp"
#include "testrun/failures/failure_notice.hpp"
#include "testrun/processes/exit_status.hpp"
#include "testrun/running/child_marks.hpp"
#include "testrun/running/section_tracker.hpp"
#include "testrun/running/stream_routing.hpp"
#include "testrun/session/run_session.hpp"
#include "testrun/threads/backtrace.hpp"
#include "testrun/threads/platform_thread.hpp"

namespace corvane::testrun {
namespace {

// Each thread's own, so not the session's: which case the thread works for, set and
// read only by that thread.
thread_local CaseContext* current = nullptr;

void write_notice_in_forked_copy(std::string_view message, SourcePosition where) {
  std::vector<void*> backtrace;
  if (backtraces_enabled()) backtrace = capture_backtrace();
  write_failure_notice({.thread_name = current_thread_name(),
                        .thread_id = current_thread_id(),
                        .where = where,
                        .message = message,
                        .backtrace = &backtrace},
                       2);
}

}  // namespace

CaseContext* current_case_context() { return current; }

CaseContextScope::CaseContextScope(CaseContext* context) : previous_(current) { current = context; }

CaseContextScope::~CaseContextScope() { current = previous_; }

bool forked_copy_recorded_failure() {
  const RunSession* session = RunSession::active();
  return session != nullptr && session->forked_copy_recorded_failure;
}

void fail(std::string_view message, SourcePosition where) {
  // Thrown on a thread that no case owns, the failure would unwind to the top of the
  // thread and end the process through std::terminate, with nobody told which check.
  if (current_case_context() == nullptr && run_in_progress())
    stop_for_stray_failure(message, where);
  // A copy of the runner made by fork() inside a case has this thread alone, and a
  // lock another thread held at the fork (the allocator's, say) stays held for good:
  // the copy writes the notice and ends here, without the allocations of a throw.
  if (in_forked_child()) {
    write_notice_in_forked_copy(message, where);
    note_check_failed_in_child();
    ::_exit(failure_exit_status);
  }
  CaseFailure failure{std::string(message), where};
  detail::append_context(failure.message);
  // Taken here, where the stack still shows the failing check.
  if (backtraces_enabled()) failure.backtrace = capture_backtrace();
  throw failure;
}

void skip(std::string_view reason) {
  // A copy made by fork() inside a case ends as one that returned: it has nothing more
  // to try, and a throw would allocate where the allocator's lock may be held for good.
  if (in_forked_child()) ::_exit(forked_copy_recorded_failure() ? failure_exit_status : 0);
  throw CaseSkipped{std::string(reason)};
}

void record_failure(std::string_view message, SourcePosition where) {
  CaseContext* const context = current_case_context();
  // A failure from outside the checks that knows no place of its own (a mock library's)
  // points at the case.
  if (where.path.empty() && context != nullptr) where = context->descriptor->declared_at();
  if (context == nullptr && run_in_progress()) stop_for_stray_failure(message, where);
  if (in_forked_child()) {
    write_notice_in_forked_copy(message, where);
    note_check_failed_in_child();
    if (RunSession* session = RunSession::active()) session->forked_copy_recorded_failure = true;
    return;
  }
  // Outside any run there is nobody to hold the failure until the end: it stops.
  if (context == nullptr) fail(message, where);
  // On the case's own thread, in a run that entered sections, the failure names them.
  std::string text = section_line() + std::string(message);
  detail::append_context(text);
  std::vector<void*> backtrace;
  if (backtraces_enabled()) backtrace = capture_backtrace();
  std::string notice = failure_notice({.thread_name = current_thread_name(),
                                       .thread_id = current_thread_id(),
                                       .where = where,
                                       .message = text,
                                       .backtrace = &backtrace});
  write_to_case_stderr(notice);
  const std::lock_guard lock(context->mutex);
  if (context->recorded.size() < recorded_failures_kept) {
    context->recorded.push_back({std::move(text), where, std::move(notice)});
  } else {
    ++context->recorded_past_the_kept;
  }
}

}  // namespace corvane::testrun

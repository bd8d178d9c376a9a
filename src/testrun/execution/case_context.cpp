#include "testrun/execution/case_context.hpp"

#include <unistd.h>

#include <utility>

#include "testrun/execution/crash_guard.hpp"
#include "testrun/execution/failure_notice.hpp"
#include "testrun/execution/run_session.hpp"
#include "testrun/support/backtrace.hpp"
#include "testrun/support/exit_status.hpp"
#include "testrun/support/platform_thread.hpp"

namespace testrun {
namespace {

thread_local CaseContext* current = nullptr;

}  // namespace

CaseContext* current_case_context() { return current; }

CaseContextScope::CaseContextScope(CaseContext* context) : previous_(current) { current = context; }

CaseContextScope::~CaseContextScope() { current = previous_; }

void fail(std::string message, SourcePosition where) {
  // Thrown on a thread that no case owns, the failure would unwind to the top of the
  // thread and end the process through std::terminate, with nobody told which check.
  if (current_case_context() == nullptr && run_in_progress())
    stop_for_stray_failure(message, where);
  // A copy of the runner made by fork() inside a case has this thread alone, and a
  // lock another thread held at the fork (the allocator's, say) stays held for good:
  // the copy writes the notice and ends here, without the allocations of a throw.
  if (in_forked_child()) {
    std::vector<void*> backtrace;
    if (backtraces_enabled()) backtrace = capture_backtrace();
    write_failure_notice({.thread_name = current_thread_name(),
                          .thread_id = current_thread_id(),
                          .where = where,
                          .message = message,
                          .backtrace = &backtrace},
                         2);
    ::_exit(failure_exit_status);
  }
  CaseFailure failure{std::move(message), where};
  // Taken here, where the stack still shows the failing check.
  if (backtraces_enabled()) failure.backtrace = capture_backtrace();
  throw failure;
}

}  // namespace testrun

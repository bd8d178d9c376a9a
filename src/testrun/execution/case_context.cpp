#include "testrun/execution/case_context.hpp"

#include <utility>

#include "testrun/execution/crash_guard.hpp"
#include "testrun/support/backtrace.hpp"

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
  CaseFailure failure{std::move(message), where};
  // Taken here, where the stack still shows the failing check.
  if (backtraces_enabled()) failure.backtrace = capture_backtrace();
  throw failure;
}

}  // namespace testrun

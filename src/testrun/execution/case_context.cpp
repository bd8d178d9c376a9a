#include "testrun/execution/case_context.hpp"

namespace testrun {
namespace {

thread_local CaseContext* current = nullptr;

}  // namespace

CaseContext* current_case_context() { return current; }

CaseContextScope::CaseContextScope(CaseContext* context) : previous_(current) { current = context; }

CaseContextScope::~CaseContextScope() { current = previous_; }

}  // namespace testrun

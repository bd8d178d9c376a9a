#include "testrun/case.hpp"

#include <utility>

#include "testrun/backtrace.hpp"

namespace testrun {

void fail(std::string message, SourcePosition where) {
  CaseFailure failure{std::move(message), where};
  // Taken here, where the stack still shows the failing check.
  if (backtraces_enabled()) failure.backtrace = capture_backtrace();
  throw failure;
}

}  // namespace testrun

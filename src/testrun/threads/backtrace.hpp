#pragma once
// Backtraces of the failing thread, taken where a case fails.

#include <string>
#include <vector>

namespace corvane::testrun {

/// The return addresses of the calling thread, innermost first, without this
/// function's own frame.
std::vector<void*> capture_backtrace();

/// "stack backtrace:" and one numbered line per frame, function names demangled
/// where the executable exports them.
std::string format_backtrace(const std::vector<void*>& frames);

}  // namespace corvane::testrun

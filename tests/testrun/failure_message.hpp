#pragma once
// Outside a run a check that fails throws its failure; these read the message it carries,
// for the tests of what checks and matchers say.

#include <cstddef>
#include <functional>
#include <string>

#include "testrun/case.hpp"

namespace corvane::testrun::fixtures {

// The whole message of the failure `check` stops with, or "held" when it does not fail.
inline std::string whole_failure_of(const std::function<void()>& check) {
  try {
    check();
  } catch (const CaseFailure& failure) {
    return failure.message;
  }
  return "held";
}

// The same without the line that quotes the check from the test's file, left out once:
// the tests of that line read it whole.
inline std::string failure_of(const std::function<void()>& check) {
  std::string message = whole_failure_of(check);
  const std::size_t quoted = message.find("\n  as written: ");
  if (quoted != std::string::npos) message.erase(quoted, message.find('\n', quoted + 1) - quoted);
  return message;
}

}  // namespace corvane::testrun::fixtures

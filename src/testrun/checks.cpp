#include "testrun/checks.hpp"

namespace testrun::detail {

void fail_comparison(std::string_view assertion, const std::string& left, const std::string& right,
                     SourcePosition where) {
  std::string message = "assertion `";
  message += assertion;
  message += "` failed\n  left: ";
  message += left;
  message += "\n right: ";
  message += right;
  fail(std::move(message), where);
}

void fail_check(std::string_view expression, SourcePosition where) {
  std::string message = "assertion failed";
  if (!expression.empty()) {
    message += ": ";
    message += expression;
  }
  fail(std::move(message), where);
}

}  // namespace testrun::detail

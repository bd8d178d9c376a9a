/*
 * Answers for the last byte and the whole of an output whose held text comes after its source's
 * bytes.
 */
#include "testrun/reporters/case_output.hpp"

namespace corvane::testrun {

char CaseOutput::back() const {
  if (!text_.empty()) return text_.back();
  return source_ != nullptr && !source_->empty() ? source_->last_byte() : '\0';
}

std::string CaseOutput::text() const {
  std::string whole;
  for_each_piece([&whole](std::string_view piece) { whole += piece; });
  return whole;
}

}  // namespace corvane::testrun

#include "testrun/reporters/terse_report.hpp"

namespace corvane::testrun {
namespace {

constexpr std::size_t terse_line_length = 87;

}  // namespace

void TerseReport::cases_listed(const CasesListed& event) { out_.write(listing_lines(event)); }

void TerseReport::case_still_running(const CaseDescriptor& descriptor,
                                     std::chrono::seconds running) {
  // The warning needs a line of its own; the open line of characters restarts after it.
  std::string text = column_ > 0 ? "\n" : "";
  column_ = 0;
  text += still_running_line(descriptor, running);
  out_.write(text);
}

void TerseReport::close_line(std::size_t shown) {
  out_.write(" " + std::to_string(shown) + "/" + std::to_string(selected_) + "\n");
  column_ = 0;
}

void TerseReport::show_result(const CaseFinished& event) {
  if (event.outcome == CaseOutcome::Failed) {
    // The count closing the line is of the characters above, not of this failure.
    if (column_ > 0) close_line(finished_ - 1);
    line_.assign(event.descriptor->name);
    line_ += " --- ";
    style_.paint_onto(line_, "FAILED", Colour::Red);
    line_ += '\n';
    out_.write(line_);
    return;
  }
  line_.clear();
  if (event.outcome == CaseOutcome::Passed) {
    style_.paint_onto(line_, ".", Colour::Green);
  } else {
    style_.paint_onto(line_, "i", Colour::Yellow);
  }
  out_.write(line_);
  ++column_;
  if (column_ == terse_line_length) close_line(finished_);
}

}  // namespace corvane::testrun

#include "testrun/reporters/terse_report.hpp"

namespace testrun {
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
    out_.write(std::string(event.descriptor->name) + " --- " + style_.paint("FAILED", Colour::Red) +
               "\n");
    return;
  }
  const bool passed = event.outcome == CaseOutcome::Passed;
  out_.write(passed ? style_.paint(".", Colour::Green) : style_.paint("i", Colour::Yellow));
  ++column_;
  if (column_ == terse_line_length) close_line(finished_);
}

}  // namespace testrun

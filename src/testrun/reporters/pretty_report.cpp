#include "testrun/reporters/pretty_report.hpp"

#include "testrun/timing/seconds_text.hpp"

namespace corvane::testrun {

void PrettyReport::cases_listed(const CasesListed& event) {
  std::string text = listing_lines(event);
  const std::size_t count = event.cases.size();
  if (count > 0) text += '\n';
  text += std::to_string(count) + (count == 1 ? " test, " : " tests, ") + "0 benchmarks\n";
  out_.write(text);
}

void PrettyReport::case_started(const CaseDescriptor& descriptor) {
  // With one thread the line is opened before the case runs, so uncaptured output
  // and a hanging case both show up next to the right name.
  if (threads_ != 1) return;
  line_.clear();
  add_test_name(descriptor);
  out_.write(line_);
}

void PrettyReport::case_still_running(const CaseDescriptor& descriptor,
                                      std::chrono::seconds running) {
  out_.write(still_running_line(descriptor, running));
}

// " <0.012s>", and past a threshold the level and the threshold, in the level's
// colour: "<0.612s> (warning: over 500ms)". Ignored cases did not run and get none.
std::string PrettyReport::time_mark(const CaseFinished& event) const {
  if (!report_time_ || event.outcome == CaseOutcome::Ignored) return {};
  const std::string time = "<" + seconds_text(event.elapsed, 3) + "s>";
  const CaseKind kind = event.descriptor->kind;
  switch (report_time_->judge(kind, event.elapsed)) {
    case TimeLevel::Normal:
      return " " + time;
    case TimeLevel::Warning:
      return " " +
             style_.paint(time + " (warning: over " +
                              std::to_string(report_time_->of(kind).limits.warning.count()) + "ms)",
                          Colour::Yellow);
    case TimeLevel::Critical:
      break;
  }
  return " " +
         style_.paint(time + " (critical: over " +
                          std::to_string(report_time_->of(kind).limits.critical.count()) + "ms)",
                      Colour::Red);
}

void PrettyReport::add_test_name(const CaseDescriptor& descriptor) {
  line_ += "test ";
  line_ += descriptor.name;
  line_ += " ... ";
}

void PrettyReport::show_result(const CaseFinished& event) {
  line_.clear();
  if (threads_ != 1) add_test_name(*event.descriptor);
  add_result_word(line_, event);
  line_ += time_mark(event);
  line_ += '\n';
  out_.write(line_);
}

}  // namespace corvane::testrun

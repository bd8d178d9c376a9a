/*
 * Turns run events into console text. A shared base writes the header, collects the output of
 * cases and ends with sections and a summary, while two formats decide what a single case looks
 * like. suite_started has to come first, because the formats read its thread count and total. Each
 * finished case is counted, shown by the format's show_result, then kept if a section may need it.
 */
#include "testrun/console_report.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace testrun {
namespace {

constexpr std::size_t terse_line_length = 87;

std::string still_running_line(const CaseDescriptor& descriptor, std::chrono::seconds running) {
  return "test " + std::string(descriptor.name) + " has been running for over " +
         std::to_string(running.count()) + " seconds\n";
}

// Whole numbers only: this is the one place the runner would otherwise need the C
// library's floating-point formatting.
std::string seconds_with_two_decimals(std::chrono::nanoseconds elapsed) {
  // Adding half of a hundredth before dividing rounds to nearest: 1,996,000,000 ns becomes 200
  // hundredths, shown as "2.00".
  const auto hundredths = (elapsed.count() + 5'000'000) / 10'000'000;
  const auto fraction = hundredths % 100;
  // A fraction below 10 needs the extra zero, or 1.05 would read as "1.5".
  return std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
}

}  // namespace

void ConsoleReport::suite_started(const SuiteStarted& event) {
  selected_ = event.selected;
  threads_ = event.threads;
  out_.write("\nrunning " + std::to_string(event.selected) + (event.selected == 1 ? " test\n" : " tests\n"));
}

void ConsoleReport::case_finished(const CaseFinished& event) {
  // Counted before show_result runs, since the terse format prints finished_ as a total that
  // includes this case.
  ++finished_;
  show_result(event);
  // The sections are written at the end of the suite, so name and output are held here as strings
  // of their own.
  Shown shown{std::string(event.descriptor->name), event.output};
  if (event.outcome == CaseOutcome::Failed) {
    failures_.push_back(std::move(shown));
  } else if (event.outcome == CaseOutcome::Passed && show_output_) {
    successes_.push_back(std::move(shown));
  }
}

std::string ConsoleReport::result_word(CaseOutcome outcome, const CaseDescriptor& descriptor) const {
  switch (outcome) {
    case CaseOutcome::Passed:
      return style_.paint("ok", Colour::Green);
    case CaseOutcome::Failed:
      return style_.paint("FAILED", Colour::Red);
    case CaseOutcome::Ignored:
      break;
  }
  // Only the word is coloured; a non-empty message follows it plain, as in "ignored, needs
  // network".
  std::string word = style_.paint("ignored", Colour::Yellow);
  if (descriptor.ignore_message && !descriptor.ignore_message->empty()) {
    word += ", ";
    word += *descriptor.ignore_message;
  }
  return word;
}

// Blocks in the order the cases finished; the name list sorted.
void ConsoleReport::write_section(std::string_view heading, std::vector<Shown>& cases) {
  std::string text = "\n" + std::string(heading) + "\n";
  const bool any_output = std::any_of(cases.begin(), cases.end(),
                                      [](const Shown& shown) { return !shown.output.empty(); });
  if (any_output) {
    text += '\n';
    for (const Shown& shown : cases) {
      if (shown.output.empty()) continue;
      text += "---- " + shown.name + " stdout ----\n";
      text += ::text::repair_utf8(shown.output);
      text += '\n';
    }
  }
  text += "\n" + std::string(heading) + "\n";
  // Sorting reorders the caller's vector in place, so it has to follow the loop that writes the
  // blocks in finishing order.
  std::sort(cases.begin(), cases.end(), [](const Shown& a, const Shown& b) { return a.name < b.name; });
  for (const Shown& shown : cases) text += "    " + shown.name + "\n";
  out_.write(text);
}

void ConsoleReport::suite_finished(const SuiteFinished& event) {
  // With show_output_ set, this section appears even when no case passed; the failures section
  // needs at least one entry.
  if (show_output_) write_section("successes:", successes_);
  if (!failures_.empty()) write_section("failures:", failures_);
  // The leading newline also ends a line of terse characters that is still open.
  std::string text = "\ntest result: ";
  text += event.failed == 0 ? style_.paint("ok", Colour::Green) : style_.paint("FAILED", Colour::Red);
  text += ". " + std::to_string(event.passed) + " passed; " + std::to_string(event.failed) + " failed; " +
          std::to_string(event.ignored) + " ignored; 0 measured; " + std::to_string(event.filtered_out) +
          " filtered out; finished in " + seconds_with_two_decimals(event.elapsed) + "s\n\n";
  out_.write(text);
}

void PrettyReport::case_started(const CaseDescriptor& descriptor) {
  // With one thread the line is opened before the case runs, so uncaptured output
  // and a hanging case both show up next to the right name.
  if (threads_ == 1) out_.write("test " + std::string(descriptor.name) + " ... ");
}

void PrettyReport::case_still_running(const CaseDescriptor& descriptor, std::chrono::seconds running) {
  out_.write(still_running_line(descriptor, running));
}

// With one thread, case_started has already written the name, so only the result is added.
// Otherwise name and result go out in a single write, keeping them together when cases overlap.
void PrettyReport::show_result(const CaseFinished& event) {
  std::string line;
  if (threads_ != 1) line = "test " + std::string(event.descriptor->name) + " ... ";
  line += result_word(event.outcome, *event.descriptor);
  line += '\n';
  out_.write(line);
}

void TerseReport::case_still_running(const CaseDescriptor& descriptor, std::chrono::seconds running) {
  // The warning needs a line of its own; the open line of characters restarts after it.
  std::string text = column_ > 0 ? "\n" : "";
  column_ = 0;
  text += still_running_line(descriptor, running);
  out_.write(text);
}

// `shown` is a running total, not the length of this line: with 200 cases selected and no
// failures, the second full line ends in " 174/200".
void TerseReport::close_line(std::size_t shown) {
  out_.write(" " + std::to_string(shown) + "/" + std::to_string(selected_) + "\n");
  column_ = 0;
}

// If three cases pass and the fourth fails, finished_ is 4 and column_ is 3: the open line closes
// with a count of 3, then the failure gets its own line. column_ stays 0, so the next character
// starts afresh.
void TerseReport::show_result(const CaseFinished& event) {
  if (event.outcome == CaseOutcome::Failed) {
    // The count closing the line is of the characters above, not of this failure.
    if (column_ > 0) close_line(finished_ - 1);
    out_.write(std::string(event.descriptor->name) + " --- " + style_.paint("FAILED", Colour::Red) + "\n");
    return;
  }
  const bool passed = event.outcome == CaseOutcome::Passed;
  out_.write(passed ? style_.paint(".", Colour::Green) : style_.paint("i", Colour::Yellow));
  ++column_;
  if (column_ == terse_line_length) close_line(finished_);
}

}  // namespace testrun

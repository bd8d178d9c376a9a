/*
 * Writes what a console report shows whatever its format: a header when the suite starts, then the
 * sections and the summary once it has finished. In between, case_finished passes each case to the
 * derived format's show_result and sets aside the outputs that a section will need. suite_finished
 * then turns those two lists into sections, successes before failures, and ends with the result
 * line.
 */
#include "testrun/reporters/console_report.hpp"

#include <algorithm>

#include "testrun/timing/seconds_text.hpp"
#include "text/utf8.hpp"

namespace corvane::testrun {

std::string ConsoleReport::still_running_line(const CaseDescriptor& descriptor,
                                              std::chrono::seconds running) {
  return "test " + std::string(descriptor.name) + " has been running for over " +
         std::to_string(running.count()) + " seconds\n";
}

std::string ConsoleReport::listing_lines(const CasesListed& event) {
  std::string text;
  for (const SelectedCase& selected : event.cases) {
    text += selected.descriptor->name;
    text += ": test\n";
  }
  return text;
}

void ConsoleReport::suite_started(const SuiteStarted& event) {
  selected_ = event.selected;
  threads_ = event.threads;
  std::string text = "\nrunning " + std::to_string(event.selected) +
                     (event.selected == 1 ? " test\n" : " tests\n");
  // The seed is what repeats a shuffled run, so it comes before anything can go wrong.
  if (event.shuffle_seed) text += "shuffle seed: " + std::to_string(*event.shuffle_seed) + "\n";
  out_.write(text);
}

void ConsoleReport::case_finished(const CaseFinished& event) {
  // Counted first, so that show_result already sees this case in finished_.
  ++finished_;
  show_result(event);
  if (event.outcome == CaseOutcome::Failed) {
    // Copying an output shares its spilled source, so keeping it here duplicates only the text
    // held in memory.
    failures_.push_back({event.descriptor->name, event.output});
  } else if (event.outcome == CaseOutcome::Passed && show_output_) {
    successes_.push_back({event.descriptor->name, event.output});
  }
}

void ConsoleReport::add_result_word(std::string& text, const CaseFinished& event) const {
  switch (event.outcome) {
    case CaseOutcome::Passed:
      style_.paint_onto(text, "ok", Colour::Green);
      return;
    case CaseOutcome::Failed:
      style_.paint_onto(text, "FAILED", Colour::Red);
      return;
    case CaseOutcome::Ignored:
      break;
  }
  // Only an ignored case gets here; with a reason the text reads "ignored, no network in CI".
  style_.paint_onto(text, "ignored", Colour::Yellow);
  if (const auto reason = event.ignore_reason(); reason && !reason->empty()) {
    text += ", ";
    text += *reason;
  }
}

// Blocks in the order the cases finished; the name list sorted.
void ConsoleReport::write_section(std::string_view heading, std::vector<Shown>& cases) {
  std::string text = "\n" + std::string(heading) + "\n";
  // Without any output the blocks are skipped, and the heading appears twice with just a blank
  // line between.
  const bool any_output = std::any_of(cases.begin(), cases.end(),
                                      [](const Shown& shown) { return !shown.output.empty(); });
  if (any_output) {
    text += '\n';
    for (const Shown& shown : cases) {
      if (shown.output.empty()) continue;
      text += "---- ";
      text += shown.name;
      text += " stdout ----\n";
      // An output may be larger than memory: it goes out a piece at a time.
      out_.write(text);
      text.clear();
      // Repair sees one piece at a time: a UTF-8 sequence cut between two would be taken for
      // invalid bytes, which for_each_text_piece prevents.
      shown.output.for_each_text_piece(
          [this](std::string_view piece) { out_.write(::corvane::text::repair_utf8(piece)); });
      text += '\n';
    }
  }
  text += "\n" + std::string(heading) + "\n";
  // Sorts the list itself, so it must follow the blocks, which rely on finishing order.
  std::sort(cases.begin(), cases.end(),
            [](const Shown& a, const Shown& b) { return a.name < b.name; });
  for (const Shown& shown : cases) {
    text += "    ";
    text += shown.name;
    text += '\n';
  }
  out_.write(text);
}

void ConsoleReport::suite_finished(const SuiteFinished& event) {
  // With show_output_ set, the successes heading is written even when no case passed; failures
  // need at least one.
  if (show_output_) write_section("successes:", successes_);
  if (!failures_.empty()) write_section("failures:", failures_);
  std::string text = "\ntest result: ";
  text +=
      event.failed == 0 ? style_.paint("ok", Colour::Green) : style_.paint("FAILED", Colour::Red);
  text += ". " + std::to_string(event.passed) + " passed; " + std::to_string(event.failed) +
          " failed; " + std::to_string(event.ignored) + " ignored; 0 measured; " +
          std::to_string(event.filtered_out) + " filtered out; finished in " +
          seconds_text(event.elapsed, 2) + "s\n\n";
  out_.write(text);
}

}  // namespace corvane::testrun

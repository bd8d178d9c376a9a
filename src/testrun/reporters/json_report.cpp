/*
 * Each handler turns its event into JSON text that ends in a newline and hands it to `out_`. Those
 * for a single case begin with `test_event`, which leaves the object open, then add their own
 * members and the closing brace. Names, tags, reasons and messages pass through `json_string`;
 * captured output passes through `json_string_content`, piece by piece, so one line may take
 * several writes. No handler keeps state for the next.
 */
#include "testrun/reporters/json_report.hpp"

#include <string>

#include "testrun/reporters/json_string.hpp"
#include "testrun/timing/seconds_text.hpp"

namespace corvane::testrun {
namespace {

// Microseconds are finer than any clock a case is worth measuring with.
constexpr int elapsed_decimals = 6;

// `Ignored` leaves the switch for the last return, which also covers a value outside the
// enumeration.
std::string_view outcome_name(CaseOutcome outcome) {
  switch (outcome) {
    case CaseOutcome::Passed:
      return "ok";
    case CaseOutcome::Failed:
      return "failed";
    case CaseOutcome::Ignored:
      break;
  }
  return "ignored";
}

// The object comes back without its closing brace, so the caller must add it. `event` goes in
// unescaped and has to be a plain word; `name` may hold anything.
std::string test_event(std::string_view event, std::string_view name) {
  return R"({"type":"test","event":")" + std::string(event) + R"(","name":)" + json_string(name);
}

}  // namespace

void JsonReport::cases_listed(const CasesListed& event) {
  std::string text;
  for (const SelectedCase& selected : event.cases) {
    text += test_event("listed", selected.descriptor->name);
    // Only where there are some: the lines of an untagged suite stay as they were.
    if (!selected.descriptor->tags.empty()) {
      text += R"(,"tags":[)";
      for (const std::string_view tag : selected.descriptor->tags) {
        // The text ends in `[` only before the first tag; after one it ends in that tag's closing
        // quote. Tags a and b thus give `["a","b"]`.
        if (text.back() != '[') text += ',';
        text += json_string(tag);
      }
      text += ']';
    }
    text += "}\n";
  }
  text += R"({"type":"suite","event":"listed","tests":)" + std::to_string(event.cases.size()) +
          R"(,"benchmarks":0})" + "\n";
  out_.write(text);
}

void JsonReport::suite_started(const SuiteStarted& event) {
  std::string line =
      R"({"type":"suite","event":"started","test_count":)" + std::to_string(event.selected);
  // A string, as the seed may be past the integers a double holds exactly.
  if (event.shuffle_seed)
    line += R"(,"shuffle_seed":")" + std::to_string(*event.shuffle_seed) + "\"";
  out_.write(line + "}\n");
}

void JsonReport::case_started(const CaseDescriptor& descriptor) {
  out_.write(test_event("started", descriptor.name) + "}\n");
}

void JsonReport::case_still_running(const CaseDescriptor& descriptor,
                                    std::chrono::seconds running) {
  out_.write(test_event("still_running", descriptor.name) + R"(,"seconds":)" +
             std::to_string(running.count()) + "}\n");
}

void JsonReport::case_finished(const CaseFinished& event) {
  const CaseDescriptor& descriptor = *event.descriptor;
  std::string line = test_event("finished", descriptor.name);
  line += R"(,"outcome":")" + std::string(outcome_name(event.outcome)) + "\"";
  line += R"(,"elapsed":)" + seconds_text(event.elapsed, elapsed_decimals);
  // An output may be larger than memory: it goes out a piece at a time.
  line += R"(,"output":")";
  out_.write(line);
  line.clear();
  // Each piece is escaped alone, without quotes, since the opening quote is already written and
  // the closing one follows the last piece. Nothing else may be written to `out_` in between, or
  // it would land inside this string.
  event.output.for_each_text_piece(
      [this](std::string_view piece) { out_.write(json_string_content(piece)); });
  line += '"';
  if (const auto reason = event.ignore_reason(); event.outcome == CaseOutcome::Ignored && reason) {
    line += R"(,"reason":)" + json_string(*reason);
  }
  // Tests for the details, not the outcome: a failed case without them has neither `message` nor
  // `position`.
  if (event.failure) {
    const FailureDetail& failure = *event.failure;
    line += R"(,"message":)" + json_string(failure.message);
    line += R"(,"position":{"file":)" + json_string(failure.path) + R"(,"line":)" +
            std::to_string(failure.line) + R"(,"column":)" + std::to_string(failure.column) + "}";
  }
  out_.write(line + "}\n");
}

void JsonReport::suite_finished(const SuiteFinished& event) {
  // Only failures decide the outcome, so a run with no cases, or with all of them ignored, is
  // "ok".
  out_.write(R"({"type":"suite","event":"finished","outcome":")" +
             std::string(event.failed == 0 ? "ok" : "failed") + R"(","passed":)" +
             std::to_string(event.passed) + R"(,"failed":)" + std::to_string(event.failed) +
             R"(,"ignored":)" + std::to_string(event.ignored) + R"(,"measured":0,"filtered_out":)" +
             std::to_string(event.filtered_out) + R"(,"elapsed":)" +
             seconds_text(event.elapsed, elapsed_decimals) + "}\n");
}

}  // namespace corvane::testrun

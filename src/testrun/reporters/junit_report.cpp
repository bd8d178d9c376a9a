#include "testrun/reporters/junit_report.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "testrun/host/host_facts.hpp"
#include "testrun/reporters/xml_text.hpp"
#include "testrun/timing/seconds_text.hpp"
#include "text/decimal_digits.hpp"

namespace corvane::testrun {
namespace {

// The strictest common reader takes at most three decimals.
constexpr int time_decimals = 3;

constexpr std::string_view document_end = "  </testsuite>\n</testsuites>\n";
constexpr std::string_view error_close =
    " ended the process while this case was running\"/>\n    </testcase>\n";

// Appended in place: a document of many cases is mostly these, and a string made for
// each piece would cost more than the piece.
void append_attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  append_xml_text(out, value, XmlPlace::Attribute);
  out += '"';
}

std::string attribute(std::string_view name, std::string_view value) {
  std::string text;
  append_attribute(text, name, value);
  return text;
}

std::string first_line(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

// `<testcase classname="..." name="..."`, the suite's attribute made once.
std::string testcase_opening(std::string_view classname_attribute, std::string_view name,
                             std::size_t room) {
  constexpr std::string_view start = "    <testcase";
  std::string text;
  text.reserve(start.size() + classname_attribute.size() + name.size() * xml_text_growth + room);
  text += start;
  text += classname_attribute;
  append_attribute(text, "name", name);
  return text;
}

// Room past the opening for the rest of a passed case's element.
constexpr std::size_t passed_rest = 32;

// `opening` is the case's `testcase_opening`, made when it started, if it did.
JunitElement testcase(const CaseFinished& event, std::string_view classname_attribute,
                      std::optional<std::string_view> opening) {
  std::string xml;
  if (opening) {
    xml.reserve(opening->size() + passed_rest);
    xml += *opening;
  } else {
    xml = testcase_opening(classname_attribute, event.descriptor->name, passed_rest);
  }
  append_attribute(xml, "time", seconds_text(event.elapsed, time_decimals));
  if (event.outcome == CaseOutcome::Passed && event.output.empty()) {
    xml += "/>\n";
    return {std::move(xml), {}, {}};
  }
  xml += ">\n";
  if (event.outcome == CaseOutcome::Ignored) {
    xml += "      <skipped";
    if (const auto reason = event.ignore_reason()) append_attribute(xml, "message", *reason);
    xml += "/>\n";
  }
  if (event.outcome == CaseOutcome::Failed) {
    std::string message = "failed";
    std::string details;
    if (event.failure) {
      message = first_line(event.failure->message);
      std::string_view notice = event.failure->notice;
      if (notice.starts_with('\n')) notice.remove_prefix(1);
      details = std::string(notice);
    }
    xml += "      <failure";
    append_attribute(xml, "type", "failure");
    append_attribute(xml, "message", message);
    xml += '>';
    append_xml_text(xml, details, XmlPlace::Content);
    xml += "</failure>\n";
  }
  if (event.output.empty()) {
    xml += "    </testcase>\n";
    return {std::move(xml), {}, {}};
  }
  xml += "      <system-out>";
  return {std::move(xml), event.output, "</system-out>\n    </testcase>\n"};
}

// Input slices small enough that their escaped text fits the scratch buffer.
constexpr std::size_t escape_slice = 1024;

// Writes `output` as XML content through `put`, using `scratch` (with room for a slice's
// escaped text) and nothing else: the only memory it needs is there already.
template <typename Put>
void put_output(const CaseOutput& output, std::string& scratch, Put& put) {
  output.for_each_text_piece([&](std::string_view piece) {
    while (!piece.empty()) {
      std::size_t cut = std::min(piece.size(), escape_slice);
      // Back to the start of a sequence, unless there is none (then any cut is as good).
      while (cut < piece.size() && cut > 0 &&
             (static_cast<unsigned char>(piece[cut]) & 0xC0) == 0x80)
        --cut;
      if (cut == 0) cut = std::min(piece.size(), escape_slice);
      scratch.clear();
      append_xml_text(scratch, piece.substr(0, cut), XmlPlace::Content);
      put(std::string_view(scratch));
      piece.remove_prefix(cut);
    }
  });
}

template <typename Put>
void put_element(const JunitElement& element, std::string& scratch, Put& put) {
  put(std::string_view(element.before));
  if (element.after.empty()) return;
  put_output(element.output, scratch, put);
  put(std::string_view(element.after));
}

// The document's counts, which differ between a finished run and one cut short.
struct Counts {
  std::size_t tests = 0;
  std::size_t failures = 0;
  std::size_t errors = 0;
  std::size_t skipped = 0;
  std::string_view time;
};

// Everything before the first testcase, handed to `put` piece by piece: the numbers
// need no formatting that allocates, so a signal handler may use it too.
template <typename Put>
void put_head(Put put, std::string_view name, std::string_view place,
              const std::optional<std::uint64_t>& shuffle_seed, const Counts& counts) {
  const auto number = [&put](std::size_t value) {
    text::DigitBuffer digits;
    put(text::decimal_digits(value, digits));
  };
  const auto counted = [&](std::string_view attribute_name, std::size_t value) {
    put(" ");
    put(attribute_name);
    put("=\"");
    number(value);
    put("\"");
  };
  // The suite counts what it skipped; the document as a whole does not.
  const auto name_and_counts = [&](bool with_skipped) {
    put(name);
    counted("tests", counts.tests);
    counted("failures", counts.failures);
    counted("errors", counts.errors);
    if (with_skipped) counted("skipped", counts.skipped);
    put(" time=\"");
    put(counts.time);
    put("\"");
  };
  put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites");
  name_and_counts(false);
  put(">\n  <testsuite");
  name_and_counts(true);
  put(place);
  put(">\n");
  if (shuffle_seed) {
    put("    <properties>\n      <property name=\"shuffle_seed\" value=\"");
    number(*shuffle_seed);
    put("\"/>\n    </properties>\n");
  }
}

}  // namespace

void JunitReport::cases_listed(const CasesListed& event) {
  std::string text;
  for (const SelectedCase& selected : event.cases) {
    text += selected.descriptor->name;
    text += ": test\n";
  }
  out_.write(text);
}

void JunitReport::suite_started(const SuiteStarted& event) {
  began_ = std::chrono::steady_clock::now();
  name_attribute_ = attribute("name", suite_name_);
  classname_attribute_ = attribute("classname", suite_name_);
  place_attributes_ = attribute("timestamp", utc_timestamp()) + attribute("hostname", host_name());
  shuffle_seed_ = event.shuffle_seed;
  announced_ = event.selected;
  finished_ = std::make_unique<FinishedCase[]>(announced_);
  started_ = std::make_unique<StartedCase[]>(announced_);
  scratch_.reserve(escape_slice * xml_text_growth);
  prepared_.store(true, std::memory_order_release);
}

void JunitReport::case_started(const CaseDescriptor& descriptor) {
  const std::size_t index = started_count_.load(std::memory_order_relaxed);
  if (index == announced_) return;  // the end-of-run document does without it
  StartedCase& started = started_[index];
  started.descriptor = &descriptor;
  constexpr std::string_view error_start = ">\n      <error type=\"crash\" message=\"";
  started.error_opening =
      testcase_opening(classname_attribute_, descriptor.name, error_start.size());
  started.opening_size = started.error_opening.size();
  started.error_opening += error_start;
  running_.push_back(index);
  started_count_.store(index + 1, std::memory_order_release);
}

void JunitReport::case_finished(const CaseFinished& event) {
  if (event.outcome == CaseOutcome::Failed) ++failures_;
  if (event.outcome == CaseOutcome::Ignored) ++skipped_;
  const std::size_t position = finished_count_.load(std::memory_order_relaxed);
  const auto started = std::find_if(running_.begin(), running_.end(), [&](std::size_t index) {
    return started_[index].descriptor == event.descriptor;
  });
  std::optional<std::string_view> opening;
  if (started != running_.end()) {
    const StartedCase& record = started_[*started];
    opening = std::string_view(record.error_opening).substr(0, record.opening_size);
  }
  JunitElement kept = testcase(event, classname_attribute_, opening);
  if (position == announced_) {
    unannounced_.push_back(std::move(kept));
    return;
  }
  finished_[position] = {std::move(kept), failures_, skipped_,
                         seconds_text(std::chrono::steady_clock::now() - began_, time_decimals)};
  if (started != running_.end()) {
    started_[*started].finished_at.store(position, std::memory_order_relaxed);
    running_.erase(started);
  }
  finished_count_.store(position + 1, std::memory_order_release);
}

void JunitReport::suite_finished(const SuiteFinished& event) {
  document_written_.store(true);
  const std::string time = seconds_text(event.elapsed, time_decimals);
  // Gathered and written in parts of about this size, as the outputs in it may be
  // larger than memory.
  constexpr std::size_t part = std::size_t{64} << 10;
  std::string xml;
  const auto put = [&](std::string_view piece) {
    xml += piece;
    if (xml.size() < part) return;
    out_.write(xml);
    xml.clear();
  };
  put_head(put, name_attribute_, place_attributes_, shuffle_seed_,
           {.tests = event.passed + event.failed + event.ignored,
            .failures = event.failed,
            .skipped = event.ignored,
            .time = time});
  const std::size_t finished = finished_count_.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < finished; ++i) put_element(finished_[i].element, scratch_, put);
  for (const JunitElement& element : unannounced_) put_element(element, scratch_, put);
  xml += document_end;
  out_.write(xml);
}

// Runs in a signal handler: reads what was published, writes, and nothing else. The
// counts are read once, so the document agrees with itself: a case is finished when
// its place is below the finished count read here, and running otherwise.
void JunitReport::process_ending(std::string_view ending) const noexcept {
  if (!prepared_.load(std::memory_order_acquire) || document_written_.load()) return;
  const std::size_t finished = finished_count_.load(std::memory_order_acquire);
  const std::size_t started = started_count_.load(std::memory_order_acquire);
  const auto still_running = [&](std::size_t index) {
    return started_[index].finished_at.load(std::memory_order_relaxed) >= finished;
  };
  std::size_t running = 0;
  for (std::size_t i = 0; i < started; ++i) running += still_running(i) ? 1 : 0;
  const FinishedCase* last = finished > 0 ? &finished_[finished - 1] : nullptr;

  const int fd = out_.fd();
  const auto put = [fd](std::string_view piece) { write_all(fd, piece); };
  put_head(put, name_attribute_, place_attributes_, shuffle_seed_,
           {.tests = finished + running,
            .failures = last != nullptr ? last->failures : 0,
            .errors = running,
            .skipped = last != nullptr ? last->skipped : 0,
            .time = last != nullptr ? std::string_view(last->suite_time) : "0.000"});
  for (std::size_t i = 0; i < finished; ++i) put_element(finished_[i].element, scratch_, put);
  for (std::size_t i = 0; i < started; ++i) {
    if (!still_running(i)) continue;
    put(started_[i].error_opening);
    put(ending);
    put(error_close);
  }
  put(document_end);
}

}  // namespace corvane::testrun

#include "testrun/reporters/junit_report.hpp"

#include "testrun/reporters/xml_text.hpp"
#include "testrun/support/host_facts.hpp"
#include "testrun/timing/seconds_text.hpp"

namespace testrun {
namespace {

// The strictest common reader takes at most three decimals.
constexpr int time_decimals = 3;

std::string attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + xml_text(value, XmlPlace::Attribute) + "\"";
}

std::string first_line(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

std::string testcase(const CaseFinished& event, const std::string& suite_name) {
  const std::string opening = "    <testcase" + attribute("classname", suite_name) +
                              attribute("name", event.descriptor->name) +
                              attribute("time", seconds_text(event.elapsed, time_decimals));
  if (event.outcome == CaseOutcome::Passed && event.output.empty()) return opening + "/>\n";
  std::string xml = opening + ">\n";
  if (event.outcome == CaseOutcome::Ignored) {
    xml += "      <skipped";
    if (event.descriptor->ignore_message)
      xml += attribute("message", *event.descriptor->ignore_message);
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
    xml += "      <failure" + attribute("type", "failure") + attribute("message", message) + ">" +
           xml_text(details, XmlPlace::Content) + "</failure>\n";
  }
  if (!event.output.empty())
    xml += "      <system-out>" + xml_text(event.output, XmlPlace::Content) + "</system-out>\n";
  return xml + "    </testcase>\n";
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
  timestamp_ = utc_timestamp();
  shuffle_seed_ = event.shuffle_seed;
  cases_.reserve(event.selected);
}

void JunitReport::case_finished(const CaseFinished& event) { cases_.push_back(event); }

void JunitReport::suite_finished(const SuiteFinished& event) {
  const std::string tests = std::to_string(event.passed + event.failed + event.ignored);
  const std::string failures = std::to_string(event.failed);
  const std::string time = seconds_text(event.elapsed, time_decimals);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites" + attribute("name", suite_name_) + attribute("tests", tests) +
         attribute("failures", failures) + attribute("errors", "0") + attribute("time", time) +
         ">\n";
  xml += "  <testsuite" + attribute("name", suite_name_) + attribute("tests", tests) +
         attribute("failures", failures) + attribute("errors", "0") +
         attribute("skipped", std::to_string(event.ignored)) + attribute("time", time) +
         attribute("timestamp", timestamp_) + attribute("hostname", host_name()) + ">\n";
  if (shuffle_seed_) {
    xml += "    <properties>\n      <property" + attribute("name", "shuffle_seed") +
           attribute("value", std::to_string(*shuffle_seed_)) + "/>\n    </properties>\n";
  }
  for (const CaseFinished& finished : cases_) xml += testcase(finished, suite_name_);
  xml += "  </testsuite>\n</testsuites>\n";
  out_.write(xml);
}

}  // namespace testrun

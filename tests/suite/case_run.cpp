#include "case_run.hpp"

#include <span>
#include <stdexcept>
#include <utility>

#include "cli_parse_checks.hpp"
#include "testrun/case.hpp"

namespace testrun = corvane::testrun;

namespace cli_parse_test {
namespace {

// A parse entry is a plain function pointer, so the stand-in takes its answer from here;
// thread-local so that tests running cases on several threads cannot cross.
thread_local const corvane::ParseResult<corvane::Cli>* canned_result = nullptr;
thread_local std::vector<std::string>* received_args = nullptr;

corvane::ParseResult<corvane::Cli> canned_parse(std::span<const std::string_view> args) {
  // Copies the views into owned strings, so the caller can read them after the case has returned.
  // Both pointers must be set by now.
  received_args->assign(args.begin(), args.end());
  return *canned_result;
}

const cli_parse::SuiteCase& find_case(std::string_view name) {
  for (const cli_parse::SuiteCase& suite_case : cli_parse::suite_cases()) {
    if (suite_case.name == name) return suite_case;
  }
  // A misspelled name throws before the case runs, so it cannot be mistaken for a case that
  // passed.
  throw std::invalid_argument("no case named " + std::string(name));
}

}  // namespace

Stop stop_at(std::string message, std::uint32_t line, std::uint32_t column) {
  return Stop{std::move(message), std::string(cli_parse::source_path), line, column};
}

void PrintTo(const Stop& stop, std::ostream* out) {
  *out << stop.path << ":" << stop.line << ":" << stop.column << ": \"" << stop.message << "\"";
}

CaseOutcome run_case(std::string_view name, corvane::ParseResult<corvane::Cli> canned) {
  const cli_parse::SuiteCase& suite_case = find_case(name);
  CaseOutcome outcome;
  canned_result = &canned;
  received_args = &outcome.args;
  try {
    suite_case.run(&canned_parse);
  } catch (const testrun::CaseFailure& failure) {
    // The path is copied into a string because the failure object ends with this handler.
    outcome.stop = Stop{failure.message, std::string(failure.where.path), failure.where.line,
                        failure.where.column};
  }
  // Both pointers refer to objects of this call, so they are cleared before it returns.
  canned_result = nullptr;
  received_args = nullptr;
  return outcome;
}

corvane::ParseResult<corvane::Cli> with(corvane::Commands command) {
  return corvane::Cli{std::move(command)};
}

std::string equality_message(std::string_view left, std::string_view right) {
  return "assertion `left == right` failed\n  left: " + std::string(left) +
         "\n right: " + std::string(right);
}

}  // namespace cli_parse_test

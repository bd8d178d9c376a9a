// The whole suite, with two of its cases handed a parse entry that gets every command
// line wrong, so that the project's tests can watch how a run reports failing cases.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "cli_parse_checks.hpp"

namespace testrun = corvane::testrun;

namespace {

// What the faulty entry makes of any command line: parse_doctor then meets another
// variant, and reject_unknown_subcommand sees "foobar" accepted.
corvane::ParseResult<corvane::Cli> faulty_parse(std::span<const std::string_view>) {
  return corvane::Cli{corvane::Commands::Stop{std::nullopt, true}};
}

bool runs_on_faulty_parse(std::string_view name) {
  return name == "parse_doctor" || name == "reject_unknown_subcommand";
}

template <std::size_t I>
void body() {
  const cli_parse::SuiteCase& suite_case = cli_parse::suite_cases()[I];
  if (runs_on_faulty_parse(suite_case.name)) {
    suite_case.run(&faulty_parse);
  } else {
    suite_case.run(&corvane::parse_command_line);
  }
}

template <std::size_t... I>
std::array<testrun::CaseDescriptor, sizeof...(I)> registry(std::index_sequence<I...>) {
  return {cli_parse::describe(cli_parse::suite_cases()[I], &body<I>)...};
}

}  // namespace

int main(int argc, char** argv) {
  // The suite's own count of cases; a mismatch would leave cases out or run past the end.
  constexpr std::size_t case_count = 43;
  if (cli_parse::suite_cases().size() != case_count) return 2;
  const auto cases = registry(std::make_index_sequence<case_count>{});
  return testrun::run_suite(argc, argv, cases);
}

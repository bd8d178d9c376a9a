// The built suite run as a user runs it: which cases a command line selects, what the
// run prints, and how a run with failing cases reports them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <regex>
#include <string>
#include <vector>

#include "cli_parse_checks.hpp"
#include "support/subprocess.hpp"
#include "testrun/host/environment.hpp"

namespace testrun = corvane::testrun;

namespace cli_parse_test {
namespace {

using test_support::lines_of;
using ProgramRun = test_support::Finished;

// Runs a built suite with the runner's environment variables cleared, so that a
// developer's settings cannot change what the run prints.
ProgramRun run_program(const std::string& program, std::vector<std::string> args) {
  test_support::Launch launch;
  launch.argv = std::move(args);
  // The program path must come first: with `program` left unset, run_process starts whatever
  // argv[0] names, and the child sees the caller's arguments from argv[1] on.
  launch.argv.insert(launch.argv.begin(), program);
  return test_support::run_process(launch);
}

// Both macros must expand to the path of a built program. The second program holds the same 43
// cases, two of them made to fail.
const std::string suite = CLI_PARSE_PROGRAM;
const std::string suite_with_two_failures = TWO_FAILURES_PROGRAM;

// The expected order in the tests below comes from here, so a case added to the suite changes
// these names by itself, while the literal counts such as 43 must be edited by hand.
std::vector<std::string> registry_names() {
  std::vector<std::string> names;
  for (const auto& suite_case : cli_parse::suite_cases()) names.emplace_back(suite_case.name);
  return names;
}

/// The names of the "test <name> ... <word>" lines, in printed order.
std::vector<std::string> result_lines(const std::vector<std::string>& lines,
                                      const std::string& word) {
  // Matches a whole line: "test parse_send ... ok" gives the name parse_send and the word ok. The
  // closing "test result: ok. ..." line does not fit the pattern, so it is not taken for a case.
  static const std::regex result_line(R"(^test (\S+) \.\.\. (ok|FAILED)$)");
  std::vector<std::string> names;
  std::smatch match;
  for (const std::string& line : lines) {
    if (std::regex_match(line, match, result_line) && match[2] == word) names.push_back(match[1]);
  }
  return names;
}

// One command line and the two counts it must lead to. In each row below `run` and `filtered_out`
// add up to 43, the size of the suite.
struct Selection {
  std::vector<std::string> args;
  std::size_t run;
  std::size_t filtered_out;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Selection. Without it a failing row would be shown as raw bytes instead of
// its command line.
void PrintTo(const Selection& selection, std::ostream* out) {
  *out << "cli_parse";
  for (const std::string& arg : selection.args) *out << " " << arg;
}

class SelectionTest : public testing::TestWithParam<Selection> {};

TEST_P(SelectionTest, RunsTheSelectedCasesAndCountsTheRest) {
  const Selection& selection = GetParam();
  const ProgramRun run = run_program(suite, selection.args);
  const std::vector<std::string> lines = lines_of(run.out);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Stops the test here if the output is too short, because the checks below index lines[0],
  // lines[1] and lines[size - 2].
  ASSERT_GE(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0], "");
  // The noun is singular for exactly one case: "running 1 test", but "running 0 tests" and
  // "running 43 tests".
  EXPECT_EQ(lines[1],
            "running " + std::to_string(selection.run) + (selection.run == 1 ? " test" : " tests"));
  EXPECT_EQ(result_lines(lines, "ok").size(), selection.run);
  EXPECT_TRUE(result_lines(lines, "FAILED").empty()) << run.out;
  // The text is used as a pattern, hence the escaped dots. The time differs between runs, so just
  // its shape is fixed: digits, a dot and two decimals.
  const std::regex summary("test result: ok\\. " + std::to_string(selection.run) +
                           " passed; 0 failed; 0 ignored; 0 measured; " +
                           std::to_string(selection.filtered_out) +
                           " filtered out; finished in [0-9]+\\.[0-9]{2}s");
  ASSERT_GE(lines.size(), 2u);
  // The output ends with the summary, its line end and one empty line. lines_of keeps that empty
  // line as the last element, which puts the summary second from the end.
  EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], summary)) << lines[lines.size() - 2];
  EXPECT_EQ(lines.back(), "");
}

// A plain filter matches part of a name: 15 names contain parse_live and 4 contain parse_send, so
// skipping both leaves 43 - 19 = 24. With --exact, parse_send selects one case and leaves out 42.
// No case is marked ignored, so --ignored runs none, and a selection of none still exits with 0.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SelectionTest,
    testing::Values(Selection{{}, 43, 0}, Selection{{"--test-threads", "1"}, 43, 0},
                    Selection{{"parse_live"}, 15, 28}, Selection{{"parse_send", "--exact"}, 1, 42},
                    Selection{{"--skip", "parse_live", "--skip", "parse_send"}, 24, 19},
                    Selection{{"nosuchcase"}, 0, 43}, Selection{{"--ignored"}, 0, 43},
                    Selection{{"--include-ignored"}, 43, 0}));

// Result lines appear as cases finish, so one thread is needed for the printed order to be
// predictable.
TEST(SuiteRun, OneThreadRunsTheCasesInRegistryOrder) {
  const ProgramRun run = run_program(suite, {"--test-threads", "1"});
  EXPECT_EQ(result_lines(lines_of(run.out), "ok"), registry_names());
}

// Four names contain parse_send; without --exact the other three would run as well.
TEST(SuiteRun, ExactFilterRunsOnlyTheCaseOfThatName) {
  const ProgramRun run = run_program(suite, {"parse_send", "--exact"});
  EXPECT_EQ(result_lines(lines_of(run.out), "ok"), std::vector<std::string>{"parse_send"});
}

TEST(SuiteRun, ListsEveryCaseInRegistryOrderWithACount) {
  const ProgramRun run = run_program(suite, {"--list"});
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> expected;
  for (const std::string& name : registry_names()) expected.push_back(name + ": test");
  // A full listing sets the count apart with an empty line; the quiet listing in the next test has
  // neither.
  expected.push_back("");
  expected.push_back("43 tests, 0 benchmarks");
  EXPECT_EQ(lines_of(run.out), expected);
}

TEST(SuiteRun, QuietListingLeavesTheCountOut) {
  const ProgramRun run = run_program(suite, {"--list", "-q"});
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> expected;
  for (const std::string& name : registry_names()) expected.push_back(name + ": test");
  EXPECT_EQ(lines_of(run.out), expected);
}

const std::string doctor_message = "expected Doctor, got Stop { id: None, all: true }";
const std::string refusal_message = "unknown subcommand 'foobar' should fail to parse";

// `name` and `position` go into the pattern unescaped, which is fine for names of letters and
// underscores and positions such as "86:18". The number in parentheses changes from run to run, so
// any digits match.
std::regex notice_line(const std::string& name, const std::string& position) {
  return std::regex("thread '" + name +
                    "' \\([0-9]+\\) panicked at tests/cli_parse\\.cpp:" + position + ":");
}

// Recognises the note by the variable it mentions, so a change to the rest of its wording does not
// break these tests.
bool is_backtrace_note(const std::string& line) {
  return line.find(testrun::backtrace_variable) != std::string::npos;
}

/// The lines between the two "failures:" headings, and the lines after the second.
struct FailuresSection {
  std::vector<std::string> blocks;
  std::vector<std::string> names_and_summary;
};

// Cuts the output at its two "failures:" lines: the first opens the captured output of the failed
// cases, the second the list of their names.
FailuresSection failures_section(const std::vector<std::string>& lines) {
  std::vector<std::size_t> headings;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (lines[index] == "failures:") headings.push_back(index);
  }
  // Any other number of headings gives two empty vectors, which the callers' ASSERT_EQ on the
  // sizes turns into a failure that shows the whole output.
  if (headings.size() != 2) return {};
  // The + 1 steps over the heading itself, so neither part contains a "failures:" line.
  return {{lines.begin() + static_cast<std::ptrdiff_t>(headings[0]) + 1,
           lines.begin() + static_cast<std::ptrdiff_t>(headings[1])},
          {lines.begin() + static_cast<std::ptrdiff_t>(headings[1]) + 1, lines.end()}};
}

// 41 passed and 2 failed make up the 43 cases of the suite.
const std::regex failed_summary(
    "test result: FAILED\\. 41 passed; 2 failed; 0 ignored; 0 measured; 0 filtered out; "
    "finished in [0-9]+\\.[0-9]{2}s");

TEST(SuiteRun, TwoFailuresOnOneThreadAreReportedInTheOrderTheyHappened) {
  const ProgramRun run = run_program(suite_with_two_failures, {"--test-threads", "1"});
  EXPECT_EQ(run.status, 101);
  const std::vector<std::string> lines = lines_of(run.out);
  EXPECT_EQ(result_lines(lines, "FAILED"),
            (std::vector<std::string>{"parse_doctor", "reject_unknown_subcommand"}));
  EXPECT_EQ(result_lines(lines, "ok").size(), 41u);

  const FailuresSection section = failures_section(lines);
  ASSERT_EQ(section.blocks.size(), 13u) << run.out;
  EXPECT_EQ(section.blocks[0], "");
  EXPECT_EQ(section.blocks[1], "---- parse_doctor stdout ----");
  EXPECT_EQ(section.blocks[2], "");
  EXPECT_TRUE(std::regex_match(section.blocks[3], notice_line("parse_doctor", "86:18")))
      << section.blocks[3];
  EXPECT_EQ(section.blocks[4], doctor_message);
  EXPECT_TRUE(is_backtrace_note(section.blocks[5])) << section.blocks[5];
  EXPECT_EQ(section.blocks[6], "");
  EXPECT_EQ(section.blocks[7], "---- reject_unknown_subcommand stdout ----");
  EXPECT_EQ(section.blocks[8], "");
  EXPECT_TRUE(
      std::regex_match(section.blocks[9], notice_line("reject_unknown_subcommand", "508:5")))
      << section.blocks[9];
  EXPECT_EQ(section.blocks[10], refusal_message);
  EXPECT_EQ(section.blocks[11], "");
  EXPECT_EQ(section.blocks[12], "");

  // Two indented names, an empty line, the summary and a last empty line. The size is asserted
  // first because the checks index up to 4.
  ASSERT_EQ(section.names_and_summary.size(), 5u) << run.out;
  EXPECT_EQ(section.names_and_summary[0], "    parse_doctor");
  EXPECT_EQ(section.names_and_summary[1], "    reject_unknown_subcommand");
  EXPECT_EQ(section.names_and_summary[2], "");
  EXPECT_TRUE(std::regex_match(section.names_and_summary[3], failed_summary))
      << section.names_and_summary[3];
  EXPECT_EQ(section.names_and_summary[4], "");
}

// With several threads the order of the two blocks is the order the cases happened to
// finish in, so only what holds in either order is checked.
TEST(SuiteRun, TwoFailuresOnSeveralThreadsCarryTheBacktraceNoteOnce) {
  const ProgramRun run = run_program(suite_with_two_failures, {"--test-threads", "4"});
  EXPECT_EQ(run.status, 101);
  const FailuresSection section = failures_section(lines_of(run.out));
  // Either case may fail first and carry the note, so it is counted over both blocks together.
  EXPECT_EQ(std::count_if(section.blocks.begin(), section.blocks.end(), is_backtrace_note), 1)
      << run.out;
  for (const std::string& message : {doctor_message, refusal_message}) {
    EXPECT_EQ(std::count(section.blocks.begin(), section.blocks.end(), message), 1) << run.out;
  }
  ASSERT_EQ(section.names_and_summary.size(), 5u) << run.out;
  // Unlike the blocks, the names are expected in this one order whichever case finished first.
  EXPECT_EQ(section.names_and_summary[0], "    parse_doctor");
  EXPECT_EQ(section.names_and_summary[1], "    reject_unknown_subcommand");
  EXPECT_TRUE(std::regex_match(section.names_and_summary[3], failed_summary));
}

}  // namespace
}  // namespace cli_parse_test

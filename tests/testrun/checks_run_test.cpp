// The failure blocks of the matchers, the context, the throwing checks and the floating
// comparisons as a run prints them, whole and once each; and cases that skip themselves,
// reported as ignored with their reasons in every format, isolated too.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "marked_line.hpp"
#include "support/subprocess.hpp"

namespace {

using test_support::Finished;
using Environment = std::map<std::string, std::optional<std::string>>;

// Runs the checks suite as a separate process and compares its exit status and printed report with
// expected text. The suite helper puts the program's path before the arguments and hands over the
// environment. For failures, place works out where a check stands from a marker in the suite's
// source, notice builds the block expected there, and block_of cuts the real block out of the
// output without the parts that vary between runs. The tests on skips search the output for lines
// or fragments instead, because there the outcome and the counts matter.
Finished suite(std::vector<std::string> args, Environment environment = {}) {
  args.insert(args.begin(), TESTRUN_CHECKS_SUITE_PATH);
  return test_support::run_process(
      {.argv = std::move(args), .environment = std::move(environment)});
}

// "checks_suite.cpp:LINE:COLUMN:" of the call `call` on the line marked "// block: MARKER":
// the column of its name (clang) or of its opening parenthesis (g++), as the checks'
// positions are given.
std::string place(std::string_view marker, std::string_view call) {
  // The line number comes from the marker, so cases in the suite can move without a change here.
  // The marker has to stay on the line where the call begins, even when the call runs over several
  // lines.
  const testrun_tests::MarkedLine line =
      testrun_tests::marked_line(TESTRUN_CHECKS_SUITE_SOURCE, "// block: ", marker);
  // This text can equal no real position, so a lost marker shows up as a mismatch in the block
  // that needed it.
  if (line.number == 0) return "no such line";
  // When a line holds two calls, the caller passes enough text to pick one: "testrun::expect_eq(2
  // + 2" skips the call with 1 + 1 before it.
  std::size_t column = line.text.find(call);
#if !defined(__clang__)
  // The search starts at the call, not at the start of the line, so the parenthesis of an earlier
  // call is not taken.
  column = line.text.find('(', column);
#endif
  // Columns count from 1 and find counts from 0. For a line that starts with two spaces and
  // "testrun::check_that(", the name is at index 2, giving column 3, and the parenthesis at index
  // 21, giving column 22.
  return "checks_suite.cpp:" + std::to_string(line.number) + ":" + std::to_string(column + 1) + ":";
}

// The block of `name` in a run's failures section, from its "---- " line to the line
// before the next block or the name list, with the thread's number and the source's
// folder left out; "missing" or "twice" when it is not there once.
std::string block_of(const std::string& out, std::string_view name) {
  const std::string heading = "---- " + std::string(name) + " stdout ----\n";
  const std::size_t start = out.find(heading);
  if (start == std::string::npos) return "missing";
  // Searching again from one past the first hit finds a second copy, so a failure printed twice is
  // not mistaken for a good one.
  if (out.find(heading, start + 1) != std::string::npos) return "twice";
  // The search begins after this block's own heading.
  std::size_t end = out.find("\n---- ", start + heading.size());
  // The last block has no heading after it and ends at the name list. Starting from the block
  // keeps an earlier "failures:" heading from matching. If neither end is found, the block runs to
  // the end of the output.
  if (end == std::string::npos) end = out.find("\n\nfailures:\n", start);
  // Turns " (12) panicked at /src/checks_suite.cpp:20:3:" into " panicked at
  // checks_suite.cpp:20:3:". The pattern cannot cross a line break, so it stays within one notice.
  static const std::regex thread(R"( \([0-9]+\) panicked at [^\n]*/checks_suite\.cpp:)");
  std::string block =
      std::regex_replace(out.substr(start, end - start), thread, " panicked at checks_suite.cpp:");
  // Only the first notice of a run carries the note about backtraces.
  static const std::regex note("note: run with `TESTRUN_BACKTRACE=1`[^\n]*\n");
  // The note is removed together with its line break, so the block that carried it compares equal
  // to one that never had it.
  return std::regex_replace(block, note, "");
}

// Has to mirror what block_of leaves: no thread number and no folder. The position passed in
// already ends in a colon, and the message gets its final line break here.
std::string notice(std::string_view name, const std::string& at, std::string_view message) {
  return "---- " + std::string(name) + " stdout ----\n\nthread '" + std::string(name) +
         "' panicked at " + at + "\n" + std::string(message) + "\n";
}

// One run of the whole suite serves all the rows. Status 101 is expected because cases in it fail
// on purpose.
TEST(ChecksRun, EachFailureBlockShowsTheValuesTheCheckAsWrittenAndItsContext) {
  const Finished run = suite({"--test-threads", "1"});
  EXPECT_EQ(run.status, 101) << run.err;
  struct Block {
    std::string_view name;
    std::string at;
    std::string message;
  };
  // The values follow from the suite. In a_context_is_shown, attempt 1 gives 3 < 6 and holds, and
  // attempt 2 gives 6 < 6 and fails, hence "attempt 2 of 3". In not_near_relative the limit is 0.1
  // times 1.2, or 0.12, and the difference is about 0.2. The sum 0.1 + 0.2 is the next double
  // above 0.3, hence 1 ULP.
  const Block blocks[] = {
      {"a_matcher_fails", place("matcher", "testrun::check_that"),
       "assertion `value matches` failed\n"
       "   value: { \"send\", \"poll\" }\n"
       "  should: have 2 elements, element 0 to be \"send\" and element 1 to be \"ring\"\n"
       "     but: element 1 is \"poll\"\n"
       "  as written: testrun::check_that(words, testrun::elements_are(\"send\", \"ring\"))"},
      {"a_context_is_shown", place("context", "testrun::check_lt"),
       "assertion `left < right` failed\n  left: 6\n right: 6\n"
       "  as written: testrun::check_lt(attempt * x, 6)\n"
       "context:\n  x := 3, y := \"poll\"\n  attempt 2 of 3"},
      // The case's own note is not the helper's.
      {"a_helper_has_a_context_of_its_own", place("helper", "testrun::expect_eq"),
       "assertion `left == right` failed\n  left: 1\n right: 2\n"
       "  as written: testrun::expect_eq(1, 2)\ncontext:\n  on the helper"},
      {"a_thrown_what_does_not_match", place("what", "testrun::check_throws_with"),
       "assertion `what() matches` failed\n  what(): \"index 4\"\n  should: contain \"index 5\"\n"
       "  as written: testrun::check_throws_with<std::out_of_range>([] { throw "
       "std::out_of_range(\"index 4\"); }, testrun::contains(\"index 5\"))"},
      {"a_thrown_exception_is_inspected", place("inspected", "testrun::check_eq"),
       "assertion `left == right` failed\n  left: \"index 4\"\n right: \"index 5\"\n"
       "  as written: testrun::check_eq(std::string_view(thrown->what()), \"index 5\")"},
      {"not_near_relative", place("relative", "testrun::check_that"),
       "assertion `value matches` failed\n   value: 1.2\n"
       "  should: be within 0.1 times the larger magnitude of 1\n"
       "     but: differs by 0.19999999999999996\n"
       "  as written: testrun::check_that(1.2, testrun::near_relative(1.0, 0.1))"},
      {"not_within_ulps", place("ulps", "testrun::check_that"),
       "assertion `value matches` failed\n   value: 0.30000000000000004\n"
       "  should: be within 0 ULPs of 0.3\n     but: is 1 ULP away\n"
       "  as written: testrun::check_that(0.1 + 0.2, testrun::within_ulps(0.3, 0))"},
      {"two_checks_on_one_line", place("one line", "testrun::expect_eq(2 + 2"),
       "assertion `left == right` failed\n  left: 4\n right: 5\n"
       "  as written: testrun::expect_eq(2 + 2, 5)"},
      // A failure before the skip stands; the skip does not hide it.
      {"skips_after_a_failed_expectation", place("before the skip", "testrun::expect_eq"),
       "assertion `left == right` failed\n  left: 1\n right: 2\n"
       "  as written: testrun::expect_eq(1, 2)"},
  };
  for (const Block& block : blocks) {
    // Whole blocks are compared, so an extra line fails as much as a missing one, and so do the
    // answers "missing" and "twice".
    EXPECT_EQ(block_of(run.out, block.name), notice(block.name, block.at, block.message))
        << run.out;
  }
}

TEST(ChecksRun, ASkipIsReportedIgnoredWithItsReasonAndCountedWithTheIgnored) {
  const Environment unstable = {{"TESTRUN_UNSTABLE", "1"}};
  const Environment isolated = {{"TESTRUN_ISOLATE", "1"}};
  // With --exact the names are matched whole. The passing case shows that skips leave other cases
  // alone.
  const std::vector<std::string> skipping = {"skips_at_run_time", "skips_in_its_fixture",
                                             "skips_without_a_reason", "passes", "--exact"};
  struct Row {
    std::string_view name;
    std::vector<std::string> args;
    Environment environment;
    std::vector<std::string> lines;  // each once in the output
  };
  // The suite has 15 cases and 4 are selected, which leaves 11 filtered out. Adding a case to the
  // suite changes that number.
  const std::vector<std::string> pretty = {
      "test skips_at_run_time ... ignored, no network here\n",
      "test skips_in_its_fixture ... ignored, no device\n",
      "test skips_without_a_reason ... ignored\n",
      "test result: ok. 1 passed; 0 failed; 3 ignored; 0 measured; 11 filtered out;"};
  // Fragments, so that whatever stands between the outcome and the reason is left open.
  const std::vector<std::string> json = {R"("name":"skips_at_run_time","outcome":"ignored",)",
                                         R"(,"reason":"no network here"})",
                                         R"("name":"skips_in_its_fixture","outcome":"ignored",)",
                                         R"(,"reason":"no device"})",
                                         R"("name":"skips_without_a_reason","outcome":"ignored",)",
                                         R"("passed":1,"failed":0,"ignored":3,)"};
  // The bare element belongs to the skip without a reason; an element with a message does not
  // contain that text.
  const std::vector<std::string> junit = {
      R"(<testcase classname="testrun_checks_suite" name="skips_at_run_time")",
      R"(<skipped message="no network here"/>)", R"(<skipped message="no device"/>)", "<skipped/>",
      R"(skipped="3")"};
  Environment isolated_unstable = unstable;
  // A row passes a single environment, so the isolated runs of the unstable formats need both
  // variables in one map.
  isolated_unstable.insert(isolated.begin(), isolated.end());
  // Each format appears with and without isolation against the same expected lines, so isolation
  // may not change how a skip is reported.
  const Row rows[] = {
      {"pretty", {}, {}, pretty},
      {"pretty, isolated", {}, isolated, pretty},
      {"json", {"-Z", "unstable-options", "--format", "json"}, unstable, json},
      {"json, isolated", {"-Z", "unstable-options", "--format", "json"}, isolated_unstable, json},
      {"junit", {"-Z", "unstable-options", "--format", "junit"}, unstable, junit},
      {"junit, isolated",
       {"-Z", "unstable-options", "--format", "junit"},
       isolated_unstable,
       junit},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = row.args;
    args.insert(args.end(), skipping.begin(), skipping.end());
    const Finished run = suite(args, row.environment);
    // Skips alone do not make a run fail.
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const std::string& line : row.lines) {
      const std::size_t at = run.out.find(line);
      EXPECT_NE(at, std::string::npos) << line << "\nin:\n" << run.out;
      if (at != std::string::npos) {
        EXPECT_EQ(run.out.find(line, at + 1), std::string::npos) << line;
      }
    }
    // Neither a body after its skip nor a fixture's case after its constructor's runs.
    EXPECT_EQ(run.out.find("never reached"), std::string::npos) << run.out;
  }
}

TEST(ChecksRun, ASkipInAForkedCopyEndsTheCopyAsOneThatReturned) {
  const Finished run = suite({"--exact", "a_forked_copy_that_skips_ends_as_one_that_returned"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The case counts as passed and nothing as ignored: the skip in the child must not mark the
  // parent's case. The case itself checks that the child exited with 0, not with the 3 it would
  // give if skip returned.
  EXPECT_NE(run.out.find("test result: ok. 1 passed; 0 failed; 0 ignored;"), std::string::npos)
      << run.out;
}

// The misplaced skip must count as a failure, not as an ignored case, and the output must say why.
TEST(ChecksRun, ASkipOnAHelperThreadFailsTheCase) {
  const Finished run = suite({"--exact", "skips_on_a_helper"});
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.out.find("\ntestrun::skip was called on a helper thread; only the case's own "
                         "thread can skip it\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("test skips_on_a_helper ... FAILED\n"), std::string::npos) << run.out;
}

}  // namespace

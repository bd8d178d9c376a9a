// Expectations, table cases and fixture cases as a user's suite meets them: every failed
// expectation of a case in its block, in order, in each format and isolated; each row
// a case of its own; a fixture torn down when its case fails.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marked_line.hpp"
#include "slice_edges.hpp"
#include "support/subprocess.hpp"
#include "testrun/host/sanitizer_build.hpp"

namespace testrun = corvane::testrun;

namespace {

using test_support::Finished;

using Environment = std::map<std::string, std::optional<std::string>>;

// Runs the expectations suite as a child process and compares its output and exit status with what
// a user should see. Each test passes `suite` some options and case names, and `in_order` then
// looks for pieces of the output in sequence, so the text between them may vary. `place` finds a
// position through the marker that ends a line of the suite's source, which keeps line numbers out
// of the tests. Expected texts mirror the cases of that suite, so the two must change together.
Finished suite(std::vector<std::string> args, Environment environment = {}) {
  args.insert(args.begin(), TESTRUN_EXPECTATIONS_SUITE_PATH);
  return test_support::run_process(
      {.argv = std::move(args), .environment = std::move(environment)});
}

// True when every piece is in `text`, each after the one before.
::testing::AssertionResult in_order(std::string_view text, const std::vector<std::string>& pieces) {
  std::size_t from = 0;
  for (const std::string& piece : pieces) {
    const std::size_t at = text.find(piece, from);
    if (at == std::string_view::npos) {
      return ::testing::AssertionFailure()
             << "`" << piece << "` is missing after offset " << from << " of:\n"
             << text;
    }
    from = at + piece.size();
  }
  return ::testing::AssertionSuccess();
}

// "expectations_suite.cpp:LINE:" of the line of the suite that ends with "// marker".
std::string place(std::string_view marker) {
  const int number =
      testrun_tests::marked_line(TESTRUN_EXPECTATIONS_SUITE_SOURCE, "// ", marker).number;
  return number == 0 ? "no such line" : "expectations_suite.cpp:" + std::to_string(number) + ":";
}

// The three failures of `expects_three` as a notice shows them, and as a JSON string.
std::vector<std::string> three_notices() {
  return {
      place("three: 1"), "assertion `left == right` failed\n  the first\n  left: 2\n right: 3\n",
      place("three: 2"), "assertion `left < right` failed\n  left: 5\n right: 4\n",
      place("three: 3"), "assertion failed\n  the third\n"};
}
// Raw strings, so `\n` stands here as a backslash and an `n`, the way JSON writes a line break
// inside a string.
const std::vector<std::string> three_in_json = {
    R"(assertion `left == right` failed\n  the first\n  left: 2\n right: 3\n)",
    R"(assertion `left < right` failed\n  left: 5\n right: 4\n)",
    R"(assertion failed\n  the third)",
};

TEST(Expectations, ACaseShowsEveryFailedExpectationInOrderInEachFormat) {
  const Environment unstable = {{"TESTRUN_UNSTABLE", "1"}};
  struct Row {
    std::string_view name;
    std::vector<std::string> args;
    Environment environment;
    std::vector<std::string> pieces;
  };
  // The case prints this line after its third failure, so finding it last shows that no
  // expectation stopped the case. The uncaptured row leaves it out, because std::puts writes to
  // standard output and that row is searched in standard error.
  std::vector<std::string> with_the_end = three_notices();
  with_the_end.emplace_back("reached the end");
  const Row rows[] = {
      {"pretty", {}, {}, with_the_end},
      {"pretty, isolated", {}, {{"TESTRUN_ISOLATE", "1"}}, with_the_end},
      {"pretty, not captured", {"--nocapture"}, {}, three_notices()},
      {"terse", {"-q"}, {}, with_the_end},
      {"json", {"-Z", "unstable-options", "--format", "json"}, unstable, three_in_json},
      {"json, isolated",
       {"-Z", "unstable-options", "--format", "json"},
       {{"TESTRUN_UNSTABLE", "1"}, {"TESTRUN_ISOLATE", "1"}},
       three_in_json},
      // In XML text, "<" is written "&lt;".
      {"junit",
       {"-Z", "unstable-options", "--format", "junit"},
       unstable,
       {place("three: 1"), "the first\n  left: 2\n right: 3\n", place("three: 2"),
        "assertion `left &lt; right` failed\n  left: 5\n right: 4\n", place("three: 3"),
        "assertion failed\n  the third\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--exact", "expects_three"});
    const Finished run = suite(args, row.environment);
    EXPECT_EQ(run.status, 101) << run.out << run.err;
    // Without capture the notices go straight to standard error.
    EXPECT_TRUE(in_order(row.name == "pretty, not captured" ? run.err : run.out, row.pieces));
  }
}

TEST(Expectations, TheLogFileRecordsTheCaseAsFailedAndTheConsoleShowsEveryFailure) {
  // The path is fixed and the file is not removed, so the exact comparison below also needs a run
  // to replace an old log instead of adding to it.
  const std::string log = ::testing::TempDir() + "expectations_log.txt";
  const Finished run = suite({"--logfile", log, "--exact", "expects_three"});
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(in_order(run.out, three_notices()));
  const Finished read = test_support::run_process({.argv = {"/bin/cat", log}, .environment = {}});
  EXPECT_EQ(read.out, "failed expects_three\n");
}

TEST(Expectations, AFatalCheckAfterThemStopsTheCase) {
  const Finished run = suite({"--exact", "expects_then_a_check"});
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(in_order(run.out, {place("then: expectation"), "assertion `left != right` failed",
                                 place("then: check"), "left: \"a\"\n right: \"b\"\n"}));
  // The expectation after the check carries this text, so its absence shows that the check ended
  // the case.
  EXPECT_EQ(run.out.find("never reached"), std::string::npos) << run.out;
}

TEST(Expectations, AHelperThreadsFailuresTakeTheirPlaceAmongTheCases) {
  const Finished run = suite({"--exact", "expects_on_a_helper"});
  EXPECT_EQ(run.status, 101);
  // The order is fixed although two threads fail: the helper starts after the first expectation
  // and is joined before the last. Its values 1.0 and 2.0 differ by 1, more than the tolerance of
  // 0.5.
  EXPECT_TRUE(in_order(
      run.out, {"on the case's thread", "on the helper", "difference: 1\n", "after the join"}));
}

TEST(Expectations, AnExpectedFailureMatchesTheTextOfAnyOfThem) {
  // The case is marked to fail with `the second`, but its first failure says `the first`. Matching
  // the first failure alone would make this run fail.
  const Finished run = suite({"--exact", "expected_to_fail_by_an_expectation"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(in_order(run.out, {"test result: ok. 1 passed; 0 failed;"}));
}

TEST(Expectations, AForkedCopyOfACaseFailsWithoutTheHeap) {
  if (testrun::thread_sanitizer_build)
    GTEST_SKIP() << "the sanitizer's own new and delete cannot be replaced in this build";
  for (const Environment& environment : {Environment{}, Environment{{"TESTRUN_ISOLATE", "1"}}}) {
    SCOPED_TRACE(environment.empty() ? "in-process" : "isolated");
    const Finished run = suite({"--exact", "a_forked_copy_fails_without_the_heap",
                                "a_forked_copy_fails_by_an_expectation_alone"},
                               environment);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(test_support::occurrences(run.out, "test result: ok. 2 passed; 0 failed;"), 1u)
        << run.out;
    EXPECT_EQ((run.out + run.err).find("used the heap"), std::string::npos) << run.out << run.err;
    // Its numbers are written without the heap too, each side once; in a process of its
    // own, a passed case's output is not shown.
    if (!environment.empty()) continue;
    const std::string whole_sides =
        "  whole numbers at their ends\n  left: -9223372036854775808\n right: "
        "18446744073709551615\n";
    // A float beside a double at the double's precision, as outside a forked copy.
    const std::string widened_sides =
        "  a float beside a double\n  left: 0.10000000149011612\n right: 0.1\n";
    const std::string shown = run.out + run.err;
    for (const std::string& sides : {whole_sides, widened_sides}) {
      const std::size_t at = shown.find(sides);
      EXPECT_NE(at, std::string::npos) << sides << shown;
      EXPECT_EQ(shown.find(sides, at + 1), std::string::npos) << sides << shown;
    }
  }
}

TEST(TableCases, EachRowIsACaseOfItsOwnListedFilteredAndRunAlone) {
  const Finished listing = suite({"--list", "squares_are_squares::0"});
  EXPECT_EQ(listing.status, 0);
  std::string want;
  for (int row = 0; row < 10; ++row)
    want += "squares_are_squares::0" + std::to_string(row) + ": test\n";
  EXPECT_EQ(listing.out, want + "\n10 tests, 0 benchmarks\n");

  // In a process of its own, the row is found by its name as well.
  for (const Environment& environment : {Environment{}, Environment{{"TESTRUN_ISOLATE", "1"}}}) {
    SCOPED_TRACE(environment.empty() ? "in-process" : "isolated");
    // One at a time, so that the rows finish in their order.
    const Finished table = suite({"--test-threads", "1", "splits_words"}, environment);
    EXPECT_EQ(table.status, 101);
    // The bad row fails alone; the rows after it still run and pass.
    EXPECT_TRUE(
        in_order(table.out, {"test splits_words::two ... ok", "test splits_words::wrong ... FAILED",
                             "---- splits_words::wrong stdout ----", "left: 2\n right: 3\n",
                             "test result: FAILED. 4 passed; 1 failed;"}))
        << table.out;
  }

  // An index has as many digits as the last index: "9" one, "10" and "99" two.
  const auto numbered = [](const std::string& table, int count, int digits) {
    std::string listed;
    for (int row = 0; row < count; ++row) {
      std::string index = std::to_string(row);
      index.insert(0, static_cast<std::size_t>(digits) - index.size(), '0');
      listed += table + "::" + index + ": test\n";
    }
    return listed;
  };
  const std::pair<std::string, std::string> listings[] = {
      {"rows_of_ten::", numbered("rows_of_ten", 10, 1) + "\n10 tests, 0 benchmarks\n"},
      {"rows_of_a_hundred::",
       numbered("rows_of_a_hundred", 100, 2) + "\n100 tests, 0 benchmarks\n"},
      {"squares_are_squares::",
       numbered("squares_are_squares", 11, 2) + "\n11 tests, 0 benchmarks\n"},
      {"partly_named_rows::",
       "partly_named_rows::0: test\npartly_named_rows::2: test\npartly_named_rows::named: "
       "test\n\n3 tests, 0 benchmarks\n"},
  };
  for (const auto& [filter, want] : listings) {
    const Finished listed = suite({"--list", filter});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, want);
  }
  // Two empty names are two rows, not one name registered twice.
  const Finished unnamed = suite({"partly_named_rows::"});
  EXPECT_EQ(unnamed.status, 0) << unnamed.out << unnamed.err;
  EXPECT_EQ(test_support::occurrences(unnamed.out, "test result: ok. 3 passed; 0 failed;"), 1u)
      << unnamed.out;

  const Finished named = suite({"--list", "splits_words::two"});
  EXPECT_EQ(named.out,
            "splits_words::two: test\nsplits_words::two\\x09by a tab \\xff \u00e9: test\n\n2 "
            "tests, 0 benchmarks\n");

  const Finished one = suite({"--exact", "splits_words::two"});
  EXPECT_EQ(one.status, 0);
  EXPECT_TRUE(in_order(one.out, {"running 1 test\n", "test splits_words::two ... ok"}));
}

// Every character a failing case printed is whole in its JUnit `<system-out>`, where
// it straddles the slices the output is escaped in, and nothing is replaced.
TEST(TableCases, ACharacterAtTheEdgeOfAnEscapedSliceStaysWhole) {
  for (const Environment& environment : {Environment{}, Environment{{"TESTRUN_ISOLATE", "1"}}}) {
    SCOPED_TRACE(environment.empty() ? "in-process" : "isolated");
    Environment with_file = environment;
    const std::string document =
        ::testing::TempDir() + "testrun_slice_edges_" + std::to_string(::getpid()) + ".xml";
    with_file["XML_OUTPUT_FILE"] = document;
    const Finished run = suite({"character_at_a_slice_edge::"}, with_file);
    EXPECT_EQ(run.status, 101) << run.err;
    const std::string xml = test_support::file_contents(document);
    std::remove(document.c_str());
    EXPECT_EQ(xml.find("\xef\xbf\xbd"), std::string::npos) << "a U+FFFD in the document";
    std::size_t index = 0;
    for (const auto& [run_length, character] : testrun::fixtures::characters_at_edges) {
      char label[8];
      std::snprintf(label, sizeof label, "%02zu", index++);
      SCOPED_TRACE(label);
      const std::size_t testcase = xml.find(
          "<testcase classname=\"testrun_expectations_suite\" name=\"character_at_a_slice_edge::" +
          std::string(label) + "\"");
      ASSERT_NE(testcase, std::string::npos) << xml.substr(0, 2000);
      const std::size_t out = xml.find("<system-out>", testcase);
      ASSERT_NE(out, std::string::npos);
      const std::string printed = std::string(run_length, 'x') + std::string(character) + "\n";
      EXPECT_EQ(xml.compare(out + 12, printed.size(), printed), 0)
          << xml.substr(out, printed.size() + 40);
    }
  }
}

TEST(FixtureCases, TheFixtureIsTornDownWhenTheBodyFails) {
  const Finished failing = suite({"--exact", "fixture_body_fails"});
  EXPECT_EQ(failing.status, 101);
  // Set-up and tear-down are matched as one piece, so nothing may be printed between them, and the
  // failure notice has to come after the tear-down.
  EXPECT_TRUE(in_order(failing.out, {"perch set up\nperch torn down\n", "left: 2\n right: 3\n"}));
  EXPECT_EQ(failing.out.find("never printed"), std::string::npos) << failing.out;

  const Finished passing = suite({"--exact", "fixture_body_passes", "--show-output"});
  EXPECT_EQ(passing.status, 0) << passing.out;
  EXPECT_TRUE(in_order(passing.out, {"perch set up\nperch torn down\n"}));
}

// A case's own process looks its case up among the registrations as they were made,
// unsorted: a plain case, table rows (one under a label with an escaped tab) and a
// fixture case each run there, and fail there as they do in the runner's process.
TEST(Registration, EachKindOfCaseIsFoundInItsOwnProcess) {
  const Finished run =
      suite({"--exact", "trim", "splits_words::one", "splits_words::two\\x09by a tab \\xff \u00e9",
             "squares_are_squares::10", "fixture_body_passes", "fixture_body_fails"},
            {{"TESTRUN_ISOLATE", "1"}});
  EXPECT_EQ(run.status, 101) << run.out << run.err;
  for (const char* passed :
       {"trim", "splits_words::one", "splits_words::two\\x09by a tab \\xff \u00e9",
        "squares_are_squares::10", "fixture_body_passes"}) {
    EXPECT_NE(run.out.find("\ntest " + std::string(passed) + " ... ok\n"), std::string::npos)
        << passed << "\n"
        << run.out;
  }
  EXPECT_NE(run.out.find("\ntest fixture_body_fails ... FAILED\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("test result: FAILED. 5 passed; 1 failed;"), std::string::npos) << run.out;
}

}  // namespace

// The fixture suite run as a separate process: whole console outputs, exit statuses,
// capture, colours, the log file and output failures.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/subprocess.hpp"

namespace {

using test_support::file_contents;
using test_support::Finished;
using test_support::Launch;
using test_support::lines_of;
using test_support::StdoutTarget;

// Runs the fixture suite as a child process and compares what it prints with exact expected text,
// often the whole console output. `fixture` starts the process with given options, environment and
// kind of standard output; `normalised` then replaces run times and thread identifiers, which
// differ between runs, and `summary` builds the closing line in that same replaced form. Tests
// that compare a fixed sequence of results run one thread, while those with several threads sort
// the lines or compare orders within one run. The counts rest on the 115 cases of `fixture_names`,
// so adding a case to the suite changes many expected numbers.
constexpr std::string_view note_line =
    "note: run with `TESTRUN_BACKTRACE=1` environment variable to display a backtrace\n";

// The path of the suite goes in front as argv[0], so callers pass just the options. The arguments
// are taken by value, which leaves a caller's own vector unchanged by the insertion.
Finished fixture(std::vector<std::string> args,
                 std::map<std::string, std::optional<std::string>> environment = {},
                 StdoutTarget target = StdoutTarget::Pipe) {
  args.insert(args.begin(), TESTRUN_FIXTURE_PATH);
  return test_support::run_process({std::move(args), std::move(environment), target});
}

// Gives the length of the run of ASCII digits that starts at `at`, and 0 when there is none. An
// `at` at or past the end of the text also gives 0, so callers may pass an offset just behind a
// match.
std::size_t digits_at(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - at;
}

// Replaces every "BEFORE<digits>AFTER" with "BEFORE" + `stand_in` + "AFTER" and
// collects the digits.
std::string replace_numbers(const std::string& text, std::string_view before,
                            std::string_view after, std::string_view stand_in,
                            std::vector<std::string>* found = nullptr) {
  std::string result;
  // Start of the part of `text` not yet copied to the result. A match that is passed over leaves
  // it alone, so that stretch is copied along with the next replacement or by the final return.
  std::size_t from = 0;
  for (std::size_t at = text.find(before); at != std::string::npos;
       at = text.find(before, at + 1)) {
    const std::size_t start = at + before.size();
    const std::size_t count = digits_at(text, start);
    if (count == 0 || text.compare(start + count, after.size(), after) != 0) continue;
    // This copies everything up to the digits, `before` included. `after` is only looked at and
    // not consumed; it is copied later, because `from` moves just past the digits.
    result += text.substr(from, start - from);
    result += stand_in;
    if (found != nullptr) found->push_back(text.substr(start, count));
    from = start + count;
  }
  return result + text.substr(from);
}

// Times and thread identifiers change from run to run. The time must have exactly
// two decimals to be replaced.
std::string normalised(const std::string& text) {
  std::string result;
  std::size_t from = 0;
  constexpr std::string_view finished = "finished in ";
  for (std::size_t at = text.find(finished); at != std::string::npos;
       at = text.find(finished, at + 1)) {
    const std::size_t start = at + finished.size();
    const std::size_t whole = digits_at(text, start);
    const std::size_t point = start + whole;
    // The length is tested before any character is read by index. For `finished in 0.12s`, `whole`
    // is 1, `point` is the offset of the dot and the `s` stands at `point + 3`. A time such as
    // `0.123s` stays as it is, so a comparison with `X.XXs` then fails.
    if (whole == 0 || point + 3 >= text.size() || text[point] != '.' ||
        digits_at(text, point + 1) != 2 || text[point + 3] != 's') {
      continue;
    }
    result += text.substr(from, start - from) + "X.XXs";
    from = point + 4;
  }
  // Thread identifiers are replaced in a second pass over the text whose times are already gone:
  // `thread 'fail_first' (4321) panicked at` becomes `thread 'fail_first' (TID) panicked at`.
  return replace_numbers(result + text.substr(from), "' (", ") panicked at ", "TID");
}

// Three digits with leading zeros make the order of the names the order of the numbers: a count of
// 100 gives `pass_000` to `pass_099`. This also lets a filter such as `pass_00` select exactly ten
// of them.
std::vector<std::string> pass_names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "pass_%03d", i);
    names.emplace_back(name);
  }
  return names;
}

// Registry order of the fixture.
std::vector<std::string> fixture_names() {
  // The names are in alphabetical order: 10 here, 100 from `pass_names` and 5 after them, 115 in
  // all. The `filtered out` numbers in the tests below are 115 less the cases selected.
  std::vector<std::string> names{"capture_all_streams",
                                 "expect_failure",
                                 "expect_failure_message",
                                 "expect_failure_unmet",
                                 "expect_failure_wrong_message",
                                 "fail_first",
                                 "fail_multiline",
                                 "ignored_case",
                                 "order_fast",
                                 "order_slow"};
  for (const std::string& name : pass_names(100)) names.push_back(name);
  for (const char* name : {"print_hostile_bytes", "print_invalid_utf8", "slow_case", "throw_int",
                           "throw_runtime_error"}) {
    names.emplace_back(name);
  }
  return names;
}

// The time is already written as `X.XXs`, so the result can be compared only with text that went
// through `normalised`. It starts with the line break that sets the summary apart and ends with an
// empty line.
std::string summary(std::string_view verdict, int passed, int failed, int ignored, int filtered) {
  return "\ntest result: " + std::string(verdict) + ". " + std::to_string(passed) + " passed; " +
         std::to_string(failed) + " failed; " + std::to_string(ignored) + " ignored; 0 measured; " +
         std::to_string(filtered) + " filtered out; finished in X.XXs\n\n";
}

TEST(FixtureHelp, MatchesTheGoldenScreen) {
  const Finished run = fixture({"--help"});
  std::string golden = file_contents(TESTRUN_GOLDEN_DIR "/help.txt");
  // This has to stop the test: in an empty text, `find` gives npos and the `replace` below would
  // throw std::out_of_range.
  ASSERT_FALSE(golden.empty());
  golden.replace(golden.find("PROGRAM"), 7, TESTRUN_FIXTURE_PATH);
  EXPECT_EQ(run.out, golden);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  // Help wins over every check but the syntax.
  EXPECT_EQ(fixture({"--test-threads", "0", "-h", "--format", "json"}).out, golden);
  const Finished syntax = fixture({"-h", "--list=1"});
  EXPECT_EQ(syntax.out, "");
  EXPECT_EQ(syntax.err, "error: Option 'list' does not take an argument\n");
  EXPECT_EQ(syntax.status, 101);
}

TEST(FixtureList, ListsTheSelectionInRegistryOrder) {
  std::string all;
  for (const std::string& name : fixture_names()) all += name + ": test\n";
  Finished run = fixture({"--list"});
  EXPECT_EQ(run.out, all + "\n115 tests, 0 benchmarks\n");
  EXPECT_EQ(run.status, 0);
  // Terse listings drop the empty line and the count, so a script reads nothing but names. `-q`
  // and `--format terse` must give the same text.
  EXPECT_EQ(fixture({"--list", "-q"}).out, all);
  EXPECT_EQ(fixture({"--list", "--format", "terse"}).out, all);
  EXPECT_EQ(fixture({"--list", "throw_int", "--exact"}).out,
            "throw_int: test\n\n1 test, 0 benchmarks\n");
  EXPECT_EQ(fixture({"--list", "nosuchcase"}).out, "0 tests, 0 benchmarks\n");
  // These three are the cases marked as ignored. The same number appears as `3 ignored` in the
  // totals of a full run.
  EXPECT_EQ(fixture({"--list", "--ignored"}).out,
            "ignored_case: test\norder_fast: test\norder_slow: test\n\n3 tests, 0 benchmarks\n");
  // A listing does not read the thread count, however wrong it is.
  run = fixture({"--list", "-q", "print"}, {{"TESTRUN_THREADS", "many"}});
  EXPECT_EQ(run.out, "print_hostile_bytes: test\nprint_invalid_utf8: test\n");
  EXPECT_EQ(run.status, 0);
}

TEST(FixtureRefusals, GoToStandardErrorWithStatus101) {
  struct Row {
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> environment;
    std::string err;
  };
  // The development formats and options need two things, the environment variable and `-Z
  // unstable-options`. The rows leave out one or both, and a variable set to `0` counts as not
  // set. In the last row the byte that is not UTF-8 comes back as U+FFFD, the three bytes EF BF
  // BD.
  const Row rows[] = {
      {{"--test-threads", "0"}, {}, "error: argument for --test-threads must not be 0\n"},
      {{"--test-threads", "x"},
       {},
       "error: argument for --test-threads must be a number > 0 (error: invalid digit found in "
       "string)\n"},
      {{"--color", "sometimes"},
       {},
       "error: argument for --color must be auto, always, or never (was sometimes)\n"},
      {{"--list", "--list"}, {}, "error: Option 'list' given more than once\n"},
      {{"--format", "json"},
       {},
       "error: the format \"json\" is accepted only on the development channel, with -Z "
       "unstable-options\n"},
      {{"--shuffle"},
       {},
       "error: the option \"--shuffle\" is accepted only on the development channel, with -Z "
       "unstable-options\n"},
      {{"-Z", "unstable-options"},
       {{"TESTRUN_UNSTABLE", "0"}},
       "error: the option `Z` is accepted only on the development channel (set TESTRUN_UNSTABLE=1 "
       "to switch to "
       "it)\n"},
      {{"--format", "junit"},
       {{"TESTRUN_UNSTABLE", "1"}},
       "error: the format \"junit\" is accepted only on the development channel, with -Z "
       "unstable-options\n"},
      {{"\xFF"}, {}, "error: argument 1 is not valid UTF-8: '\xEF\xBF\xBD'\n"},
  };
  for (const Row& row : rows) {
    const Finished run = fixture(row.args, row.environment);
    EXPECT_EQ(run.err, row.err) << row.args.front();
    // Nothing on standard output means that the refusal came before the `running` header, so no
    // case was started.
    EXPECT_EQ(run.out, "") << row.args.front();
    EXPECT_EQ(run.status, 101) << row.args.front();
  }
}

TEST(FixtureRefusals, DevelopmentOptionsRunNormallyOnceAccepted) {
  const Finished run =
      fixture({"-Zunstable-options", "--force-run-in-process", "--test-threads", "1", "pass_00"},
              {{"TESTRUN_UNSTABLE", "1"}});
  std::string want = "\nrunning 10 tests\n";
  for (const std::string& name : pass_names(10)) want += "test " + name + " ... ok\n";
  // `pass_00` matches `pass_000` to `pass_009`, which leaves 115 - 10 = 105 filtered out. The `-Z`
  // value is attached to its letter here, and written apart in other tests.
  EXPECT_EQ(normalised(run.out), want + summary("ok", 10, 0, 0, 105));
  EXPECT_EQ(run.status, 0);
}

TEST(FixtureRun, PrettyOutputWithOneThreadIsFixed) {
  const Finished run =
      fixture({"--test-threads", "1", "fail_", "ignored_case", "pass_000", "throw_"});
  // One thread takes the cases in registry order, which makes the whole text predictable. The
  // positions are real lines of the fixture's source, so moving code there changes them. The
  // backtrace note stands under the first failure and is not repeated under the other three.
  EXPECT_EQ(
      normalised(run.out),
      "\nrunning 6 tests\n"
      "test fail_first ... FAILED\n"
      "test fail_multiline ... FAILED\n"
      "test ignored_case ... ignored, not today\n"
      "test pass_000 ... ok\n"
      "test throw_int ... FAILED\n"
      "test throw_runtime_error ... FAILED\n"
      "\nfailures:\n"
      "\n---- fail_first stdout ----\n"
      "\nthread 'fail_first' (TID) panicked at tests/testrun/fixture_suite.cpp:40:5:\n"
      "the first failure\n" +
          std::string(note_line) +
          "\n---- fail_multiline stdout ----\n"
          "before the failure\n"
          "\nthread 'fail_multiline' (TID) panicked at tests/testrun/fixture_suite.cpp:45:9:\n"
          "assertion `left == right` failed\n"
          "  left: 1\n"
          " right: 2\n"
          "\n---- throw_int stdout ----\n"
          "\nthread 'throw_int' (TID) panicked at tests/testrun/fixture_suite.cpp:52:4:\n"
          "the case threw an exception that is not a std::exception\n"
          "\n---- throw_runtime_error stdout ----\n"
          "\nthread 'throw_runtime_error' (TID) panicked at tests/testrun/fixture_suite.cpp:54:4:\n"
          "runtime trouble\n"
          "\n\nfailures:\n"
          "    fail_first\n"
          "    fail_multiline\n"
          "    throw_int\n"
          "    throw_runtime_error\n" +
          summary("FAILED", 1, 4, 1, 109));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 101);

  // Every case had a thread of its own.
  std::vector<std::string> found;
  // Called just to collect the identifiers; the changed text is dropped. Four failing cases give
  // four notices, and the set keeps four entries only if no two share a thread.
  replace_numbers(run.out, "' (", ") panicked at ", "", &found);
  const std::set<std::string> ids(found.begin(), found.end());
  EXPECT_EQ(found.size(), 4U);
  EXPECT_EQ(ids.size(), 4U);
  EXPECT_EQ(ids.count(std::to_string(::getpid())), 0U);
}

TEST(FixtureRun, SeveralThreadsKeepBlocksInCompletionOrderAndSortTheNames) {
  // The schedule differs from run to run, so several attempts give a wrong order more chances to
  // show.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const Finished run = fixture({"--test-threads", "4", "fail_", "throw_", "pass_0"});
    ASSERT_EQ(run.status, 101);
    std::vector<std::string> failed_lines;
    std::vector<std::string> blocks;
    std::vector<std::string> listed;
    int headings = 0;
    for (const std::string& line : lines_of(run.out)) {
      if (line.starts_with("test ") && line.ends_with(" ... FAILED"))
        failed_lines.push_back(line.substr(5, line.size() - 16));
      if (line.starts_with("---- ")) blocks.push_back(line.substr(5, line.size() - 17));
      // The heading `failures:` appears twice: first above the blocks of output, then above the
      // list of names. Indented lines are collected after the second one, so indented text inside
      // a block is not taken for a name.
      if (line == "failures:") ++headings;
      if (headings == 2 && line.starts_with("    ")) listed.push_back(line.substr(4));
    }
    // The order of completion is not known in advance, so the blocks are compared with the result
    // lines of the same run. The list of names, in contrast, has a fixed sorted order.
    EXPECT_EQ(blocks, failed_lines);
    EXPECT_EQ(listed, (std::vector<std::string>{"fail_first", "fail_multiline", "throw_int",
                                                "throw_runtime_error"}));
    // The note belongs to whichever failure happened first, and to it alone.
    std::size_t notes = 0;
    for (std::size_t at = run.out.find(note_line); at != std::string::npos;
         at = run.out.find(note_line, at + 1)) {
      ++notes;
    }
    EXPECT_EQ(notes, 1U);
  }
}

TEST(FixtureRun, OneThreadOpensEachLineBeforeTheCaseRuns) {
  const Finished run =
      fixture({"--test-threads", "1", "--nocapture", "capture_all_streams", "pass_000"});
  // The output of the case lands between `... ` and `ok`, which shows that the start of the line
  // was written before the case ran. Lines for standard error are missing here because they arrive
  // through the other stream, checked below.
  EXPECT_EQ(normalised(run.out),
            "\nrunning 2 tests\n"
            "test capture_all_streams ... cout line\nprintf 1\nputs line\nok\n"
            "test pass_000 ... ok\n" +
                summary("ok", 2, 0, 0, 113));
  EXPECT_EQ(run.err, "cerr line\nclog line\nfprintf stderr\n");
}

TEST(FixtureRun, SeveralThreadsPrintLinesInCompletionOrder) {
  // order_slow starts first and waits for order_fast.
  const Finished run = fixture({"--ignored", "order_", "--test-threads", "2"});
  EXPECT_EQ(normalised(run.out),
            "\nrunning 2 tests\ntest order_fast ... ok\ntest order_slow ... ok\n" +
                summary("ok", 2, 0, 0, 113));
  EXPECT_EQ(run.status, 0);
}

TEST(FixtureRun, OneOrSixtyFourThreadsGiveTheSameResults) {
  // Reduces a run to its result lines and summary, sorted, since 64 threads may finish the cases
  // in any order. What is left depends on the results alone.
  const auto results = [](const Finished& run) {
    std::vector<std::string> lines;
    for (const std::string& line : lines_of(run.out)) {
      if (line.starts_with("test ") || line.starts_with("test result")) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return normalised(std::accumulate(
        lines.begin(), lines.end(), std::string(),
        [](std::string a, const std::string& b) { return std::move(a) + b + "\n"; }));
  };
  const Finished one = fixture({"--test-threads", "1"});
  const Finished many = fixture({"--test-threads", "64"});
  const Finished from_environment = fixture({}, {{"TESTRUN_THREADS", "64"}});
  EXPECT_EQ(results(one), results(many));
  EXPECT_EQ(results(one), results(from_environment));
  // The comparisons above would also hold if all three runs were wrong in the same way, so the
  // totals are checked once as numbers: 105 + 7 + 3 = 115.
  EXPECT_NE(results(one).find(
                "test result: FAILED. 105 passed; 7 failed; 3 ignored; 0 measured; 0 filtered out"),
            std::string::npos);
  EXPECT_EQ(one.status, 101);
  EXPECT_EQ(many.status, 101);
}

// Running each case in a process of its own changes where the cases run, not what
// the run prints: the same blocks, notices (the backtrace note once), sections,
// summary and status, with capture on or off, in either format.
TEST(FixtureRun, IsolatedRunsPrintWhatInProcessRunsPrint) {
  // Each variant uses one thread, because the complete outputs of two separate runs are compared
  // and a varying order of completion would make them differ.
  const std::vector<std::vector<std::string>> variants{
      {"--test-threads", "1"},
      {"--test-threads", "1", "--no-capture"},
      {"--test-threads", "1", "--show-output", "-q"},
      {"--test-threads", "1", "--include-ignored", "--skip", "order_"},
  };
  for (const auto& args : variants) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Finished in_process = fixture(args);
    const Finished isolated = fixture(args, {{"TESTRUN_ISOLATE", "1"}});
    EXPECT_EQ(normalised(isolated.out), normalised(in_process.out));
    EXPECT_EQ(normalised(isolated.err), normalised(in_process.err));
    EXPECT_EQ(isolated.status, in_process.status);
  }
}

// The machine-readable formats get the same from an isolated case: message, position,
// notice and output, only the times differ.
TEST(FixtureRun, IsolatedRunsReportWhatInProcessRunsReportInJson) {
  // Handles both spellings of time: the `elapsed` numbers of the JSON events through the pattern,
  // and the thread identifiers inside the messages through `normalised`.
  const auto without_times = [](const std::string& text) {
    static const std::regex elapsed(R"("elapsed":[0-9.]+)");
    return normalised(std::regex_replace(text, elapsed, R"("elapsed":X)"));
  };
  const std::vector<std::string> args{"-Z",   "unstable-options", "--format",
                                      "json", "--test-threads",   "1"};
  const Finished in_process = fixture(args, {{"TESTRUN_UNSTABLE", "1"}});
  const Finished isolated = fixture(args, {{"TESTRUN_UNSTABLE", "1"}, {"TESTRUN_ISOLATE", "1"}});
  EXPECT_EQ(without_times(isolated.out), without_times(in_process.out));
  // Equal outputs could both lack the failure, so one message is looked for with its file, line
  // and column.
  EXPECT_NE(
      isolated.out.find(
          R"("message":"the first failure","position":{"file":"tests/testrun/fixture_suite.cpp","line":40,"column":5})"),
      std::string::npos);
  EXPECT_EQ(isolated.status, in_process.status);
}

TEST(FixtureRun, SelectionCountsAndSingularHeader) {
  struct Row {
    std::vector<std::string> args;
    std::string header;
    std::string verdict;
  };
  // In each row that runs, the numbers add up to the 115 cases. `pass_` selects 100, each `--skip`
  // takes ten away, and 80 run while 35 are filtered out. A selection of no case at all still
  // counts as a success.
  const Row rows[] = {
      {{"pass_000", "--exact"},
       "\nrunning 1 test\n",
       "ok. 1 passed; 0 failed; 0 ignored; 0 measured; 114 filtered out"},
      {{"nosuchcase"},
       "\nrunning 0 tests\n",
       "ok. 0 passed; 0 failed; 0 ignored; 0 measured; 115 filtered out"},
      {{"pass_", "--skip", "pass_00", "--skip", "pass_01"},
       "\nrunning 80 tests\n",
       "ok. 80 passed; 0 failed; 0 ignored; 0 measured; 35 filtered out"},
      {{"--include-ignored", "--ignored"}, "", ""},
      {{"--include-ignored", "ignored_case"},
       "\nrunning 1 test\n",
       "ok. 1 passed; 0 failed; 0 ignored; 0 measured; 114 filtered out"},
      {{"ignored_case", "pass_000"},
       "\nrunning 2 tests\n",
       "ok. 1 passed; 0 failed; 1 ignored; 0 measured; 113 filtered out"},
  };
  for (const Row& row : rows) {
    const Finished run = fixture(row.args);
    // An empty header marks the row whose two options exclude each other. Such a run has no header
    // or summary to compare, so its status is enough.
    if (row.header.empty()) {
      EXPECT_EQ(run.status, 101);
      continue;
    }
    EXPECT_TRUE(run.out.starts_with(row.header)) << testing::PrintToString(row.args) << run.out;
    EXPECT_NE(run.out.find("\ntest result: " + row.verdict + "; finished in "), std::string::npos)
        << run.out;
    EXPECT_EQ(run.status, 0) << row.args.front();
  }
}

TEST(FixtureRun, SummaryLineHasTwoDecimalsAndEndsTheOutput) {
  const Finished run = fixture({"pass_"});
  EXPECT_TRUE(
      normalised(run.out).ends_with("\ntest result: ok. 100 passed; 0 failed; 0 ignored; 0 "
                                    "measured; 15 filtered out; finished in X.XXs\n\n"))
      << run.out;
}

TEST(FixtureTerse, WrapsAfter87Characters) {
  const Finished run = fixture({"-q", "pass_"});
  // The count follows a line of dots when it is full: 87 on the first, then the remaining 13. The
  // last line gets no count, and the line break after it is the one that `summary` starts with.
  EXPECT_EQ(normalised(run.out), "\nrunning 100 tests\n" + std::string(87, '.') + " 87/100\n" +
                                     std::string(13, '.') + summary("ok", 100, 0, 0, 15));
  EXPECT_EQ(run.status, 0);
}

TEST(FixtureTerse, AFailureClosesTheLineAndStandsAlone) {
  const Finished run =
      fixture({"--format", "terse", "--test-threads", "1", "pass_00", "throw_int", "ignored_case"});
  // Ten `pass_00` cases, one ignored and one failing make 12. The ignored case comes first by
  // name, then ten dots, so 11 results are out when the failure arrives and closes the line with
  // `11/12`.
  EXPECT_EQ(normalised(run.out),
            "\nrunning 12 tests\n"
            "i.......... 11/12\n"
            "throw_int --- FAILED\n"
            "\nfailures:\n"
            "\n---- throw_int stdout ----\n"
            "\nthread 'throw_int' (TID) panicked at tests/testrun/fixture_suite.cpp:52:4:\n"
            "the case threw an exception that is not a std::exception\n" +
                std::string(note_line) +
                "\n\nfailures:\n"
                "    throw_int\n" +
                summary("FAILED", 10, 1, 1, 103));
  // A failure at the start of a line has nothing to close.
  const Finished first = fixture({"-q", "--test-threads", "1", "fail_first"});
  EXPECT_TRUE(first.out.starts_with("\nrunning 1 test\nfail_first --- FAILED\n\nfailures:\n"))
      << first.out;
}

TEST(FixtureCapture, ShowOutputPrintsTheSuccessesSection) {
  const Finished run = fixture(
      {"--show-output", "--test-threads", "1", "capture_all_streams", "print_invalid", "pass_000"});
  // A captured block holds both streams in the order the case wrote them, unlike an uncaptured
  // run, where they go separate ways. `pass_000` printed nothing, so it has no block, but it is
  // still in the list of names. The invalid byte is shown as U+FFFD.
  EXPECT_EQ(normalised(run.out),
            "\nrunning 3 tests\n"
            "test capture_all_streams ... ok\n"
            "test pass_000 ... ok\n"
            "test print_invalid_utf8 ... ok\n"
            "\nsuccesses:\n"
            "\n---- capture_all_streams stdout ----\n"
            "cout line\ncerr line\nclog line\nprintf 1\nfprintf stderr\nputs line\n"
            "\n---- print_invalid_utf8 stdout ----\n"
            "bad \xEF\xBF\xBD byte\n"
            "\n\nsuccesses:\n"
            "    capture_all_streams\n"
            "    pass_000\n"
            "    print_invalid_utf8\n" +
                summary("ok", 3, 0, 0, 112));
  EXPECT_EQ(run.err, "");
}

TEST(FixtureCapture, CapturedOutputStaysOffTheConsole) {
  const Finished run = fixture({"capture_all_streams"});
  EXPECT_EQ(normalised(run.out),
            "\nrunning 1 test\ntest capture_all_streams ... ok\n" + summary("ok", 1, 0, 0, 114));
  EXPECT_EQ(run.err, "");
}

TEST(FixtureCapture, EveryWayOfTurningCaptureOffSendsOutputToTheConsole) {
  // Two spellings of the option and two values of the variable, each of which must give the same
  // output on both streams.
  const std::vector<
      std::pair<std::vector<std::string>, std::map<std::string, std::optional<std::string>>>>
      ways = {
          {{"--nocapture"}, {}},
          {{"--no-capture"}, {}},
          {{}, {{"TESTRUN_NOCAPTURE", "1"}}},
          {{}, {{"TESTRUN_NOCAPTURE", "yes"}}},
      };
  for (const auto& [options, environment] : ways) {
    std::vector<std::string> args = options;
    for (const char* word : {"--test-threads", "1", "fail_first", "capture_all_streams"})
      args.emplace_back(word);
    const Finished run = fixture(args, environment);
    // The first `failures:` section is empty, because the notice already went to standard error
    // and no captured text is left to print. The list of names after it stays.
    EXPECT_EQ(normalised(run.out),
              "\nrunning 2 tests\n"
              "test capture_all_streams ... cout line\nprintf 1\nputs line\nok\n"
              "test fail_first ... FAILED\n"
              "\nfailures:\n"
              "\nfailures:\n"
              "    fail_first\n" +
                  summary("FAILED", 1, 1, 0, 113));
    EXPECT_EQ(normalised(run.err),
              "cerr line\nclog line\nfprintf stderr\n"
              "\nthread 'fail_first' (TID) panicked at tests/testrun/fixture_suite.cpp:40:5:\n"
              "the first failure\n" +
                  std::string(note_line));
  }
  // "0" keeps capture on.
  const Finished kept = fixture({"capture_all_streams"}, {{"TESTRUN_NOCAPTURE", "0"}});
  EXPECT_EQ(kept.err, "");
  EXPECT_EQ(kept.out.find("cout line"), std::string::npos);
}

TEST(FixtureFailures, ExpectedFailuresPassOnlyWhenTheyFailAsExpected) {
  const Finished run = fixture({"--test-threads", "1", "expect_"});
  const std::string out = normalised(run.out);
  // A case marked to fail passes when it fails, and fails when it returns normally or when its
  // message lacks the expected text. The four cases cover both outcomes, with and without such a
  // text.
  EXPECT_TRUE(
      out.starts_with("\nrunning 4 tests\n"
                      "test expect_failure ... ok\n"
                      "test expect_failure_message ... ok\n"
                      "test expect_failure_unmet ... FAILED\n"
                      "test expect_failure_wrong_message ... FAILED\n"))
      << out;
  EXPECT_NE(out.find("---- expect_failure_unmet stdout ----\n"
                     "note: the case returned normally, but it is marked as expected to fail\n"),
            std::string::npos)
      << out;
  // The block keeps the failure message of the case itself and adds the reason below it, so a
  // reader sees the text in which `bang` was not found.
  EXPECT_NE(
      out.find(
          "a big boom happened\n"
          "note: the case failed as expected, but its failure message does not contain `bang`\n"),
      std::string::npos)
      << out;
  // The expected failure's notice came first and took the note, out of sight.
  EXPECT_EQ(out.find(note_line), std::string::npos);
  EXPECT_EQ(run.status, 101);
}

TEST(FixtureFailures, BacktracesReplaceTheNote) {
  const Finished with = fixture({"fail_first"}, {{"TESTRUN_BACKTRACE", "1"}});
  EXPECT_NE(with.out.find("the first failure\nstack backtrace:\n"), std::string::npos) << with.out;
  // A function name is looked for and not just a heading, so the fixture has to be built in a way
  // that lets the backtrace find the names of its functions.
  EXPECT_NE(with.out.find("testrun::fail("), std::string::npos) << with.out;
  EXPECT_EQ(with.out.find("note: run with"), std::string::npos);
  const Finished without = fixture({"fail_first"}, {{"TESTRUN_BACKTRACE", "0"}});
  EXPECT_NE(without.out.find(std::string("the first failure\n") + std::string(note_line)),
            std::string::npos);
  EXPECT_EQ(without.out.find("stack backtrace:"), std::string::npos);
}

TEST(FixtureThreads, BadThreadVariableStopsWithANoticeOfMain) {
  // Pairs of the value set and the way the message shows it. An empty variable is refused and not
  // treated as unset, the row of twenty nines is too large for 64 bits, and a line break after a
  // digit is refused and shown escaped.
  const std::pair<std::string, std::string> values[] = {
      {"0", "0"},
      {"abc", "abc"},
      {"", ""},
      {"-1", "-1"},
      {"99999999999999999999", "99999999999999999999"},
      {"2\n", "2\\n"}};
  for (const auto& [value, shown] : values) {
    const Finished run = fixture({"pass_000"}, {{"TESTRUN_THREADS", value}});
    // The position lies in the runner's own source, so its line number is replaced too and edits
    // there do not break this test. The column stays part of the comparison.
    const std::string err = replace_numbers(normalised(run.err), "runner.cpp:", ":5:", "LINE");
    EXPECT_EQ(err,
              "\nthread 'main' (TID) panicked at src/testrun/runner.cpp:LINE:5:\n"
              "TESTRUN_THREADS is `" +
                  shown + "`, should be a positive integer\n" + std::string(note_line));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 101);
  }
  // The option wins over the variable, which is then never read.
  EXPECT_EQ(fixture({"--test-threads", "2", "pass_000"}, {{"TESTRUN_THREADS", "zero"}}).status, 0);
}

TEST(FixtureLogfile, WarnsFirstThenLogsOneLinePerCase) {
  // The process identifier in the name keeps test processes that run at the same time from writing
  // to one file.
  const std::string path =
      ::testing::TempDir() + "testrun_fixture_" + std::to_string(::getpid()) + ".log";
  const Finished run =
      fixture({"--logfile", path, "--test-threads", "1", "fail_first", "ignored_case", "pass_000"});
  EXPECT_TRUE(run.out.starts_with("warning: `--logfile` is deprecated\n\nrunning 3 tests\n"))
      << run.out;
  EXPECT_EQ(file_contents(path), "failed fail_first\nignored ignored_case\nok pass_000\n");
  EXPECT_EQ(run.status, 101);
  std::filesystem::remove(path);

  const Finished unwritable = fixture({"--logfile=/nonexistent-directory/run.log", "pass_000"});
  // The output ends after the warning, without a `running` header, so a log file that cannot be
  // opened stops the run before the first case.
  EXPECT_EQ(unwritable.out, "warning: `--logfile` is deprecated\n");
  EXPECT_EQ(unwritable.err,
            "error: cannot write the log file '/nonexistent-directory/run.log': No such file or "
            "directory\n");
  EXPECT_EQ(unwritable.status, 101);

  // A listing warns too, on a line of its own, but has no results to log.
  const Finished listing =
      fixture({"--list", "--logfile", "/nonexistent-directory/run.log", "throw_int"});
  EXPECT_EQ(listing.out,
            "warning: `--logfile` is deprecated\nthrow_int: test\n\n1 test, 0 benchmarks\n");
  EXPECT_EQ(listing.status, 0);
}

TEST(FixtureColour, ColoursOnlyTheResultWords) {
  const Finished run = fixture(
      {"--color", "always", "--test-threads", "1", "pass_000", "throw_int", "ignored_case"});
  const std::string out = normalised(run.out);
  EXPECT_NE(out.find("test ignored_case ... \x1b[33mignored\x1b[0m, not today\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("test pass_000 ... \x1b[32mok\x1b[0m\n"), std::string::npos) << out;
  EXPECT_NE(out.find("test throw_int ... \x1b[31mFAILED\x1b[0m\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ntest result: \x1b[31mFAILED\x1b[0m. 1 passed;"), std::string::npos) << out;
  // Three words and the verdict, nothing else.
  std::size_t escapes = 0;
  for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1))
    ++escapes;
  // Each coloured word takes two sequences, one to set the colour and one to reset it: (3 + 1) * 2
  // = 8.
  EXPECT_EQ(escapes, 8U);

  const Finished terse = fixture(
      {"--color=always", "-q", "--test-threads", "1", "ignored_case", "pass_000", "throw_int"});
  // In the terse format each mark is coloured by itself, while the count `2/3` and the name of the
  // failed case stay plain.
  EXPECT_TRUE(
      terse.out.starts_with("\nrunning 3 tests\n\x1b[33mi\x1b[0m\x1b[32m.\x1b[0m 2/3\n"
                            "throw_int --- \x1b[31mFAILED\x1b[0m\n"))
      << terse.out;
  EXPECT_EQ(fixture({"--color", "never", "pass_000"}).out.find('\x1b'), std::string::npos);
}

TEST(FixtureColour, AutoColoursATerminalUnlessTheUserSaysNo) {
  struct Row {
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> environment;
    StdoutTarget target;
    bool coloured;
  };
  // An empty NO_COLOR counts as not set, while `TERM=dumb` and running without capture turn
  // automatic colour off even on a terminal. In the last row an explicit `always` wins over both
  // NO_COLOR and the pipe.
  const Row rows[] = {
      {{}, {}, StdoutTarget::Terminal, true},
      {{}, {}, StdoutTarget::Pipe, false},
      {{}, {{"NO_COLOR", "1"}}, StdoutTarget::Terminal, false},
      {{}, {{"NO_COLOR", ""}}, StdoutTarget::Terminal, true},
      {{}, {{"TERM", "dumb"}}, StdoutTarget::Terminal, false},
      {{"--nocapture"}, {}, StdoutTarget::Terminal, false},
      {{"--color", "never"}, {}, StdoutTarget::Terminal, false},
      {{"--color", "always"}, {{"NO_COLOR", "1"}}, StdoutTarget::Pipe, true},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    args.emplace_back("pass_000");
    const Finished run = fixture(args, row.environment, row.target);
    // Compares two truth values, so a row fails both when colour is missing and when it appears
    // where it should not.
    EXPECT_EQ(run.out.find("\x1b[32mok\x1b[0m") != std::string::npos, row.coloured)
        << testing::PrintToString(row.args) << " " << run.out;
    EXPECT_EQ(run.status, 0);
  }
}

TEST(FixtureOutputErrors, FailedWritesEndWithStatus101AndTheReason) {
  struct Row {
    StdoutTarget target;
    int error;
  };
  // Each target makes a write fail for a reason of its own. A write to a pipe without a reader
  // raises SIGPIPE, which by default ends the process, so the status 101 expected below also
  // requires that signal not to kill the suite.
  const Row rows[] = {{StdoutTarget::Closed, EBADF},
                      {StdoutTarget::DevFull, ENOSPC},
                      {StdoutTarget::ClosedPipe, EPIPE}};
  for (const Row& row : rows) {
    // A full run, a listing, the help screen, terse output and a run with a log file each write
    // their first text at a different point, and each has to notice the failed write.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--list"}, {"--help"}, {"-q", "pass_"}, {"--logfile", "/dev/null", "pass_000"}}) {
      const Finished run = fixture(args, {}, row.target);
      // The message has the same wording for all five kinds of run, though only one of them is a
      // listing. The reason is taken from `strerror`, so it follows the wording of the platform.
      EXPECT_EQ(run.err, "error: io error when listing tests: " +
                             std::string(std::strerror(row.error)) + "\n")
          << std::strerror(row.error) << " " << testing::PrintToString(args);
      EXPECT_EQ(run.status, 101);
    }
  }
}

}  // namespace

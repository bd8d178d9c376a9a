// The development channel run for real on the fixture suite: the JSON and JUnit
// reports read back by independent parsers, the shuffled order, case times and
// their thresholds, and benchmark runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report_tools.hpp"
#include "support/subprocess.hpp"

namespace {

using test_support::Finished;
using test_support::lines_of;
using testrun_tests::expect_report_counts;
using testrun_tests::expect_valid_junit;
using testrun_tests::TemporaryFile;

using Environment = std::map<std::string, std::optional<std::string>>;

// Counts of the whole fixture run: passed, failed, ignored.
constexpr std::string_view whole_run_counts = "105 7 3\n";

Finished fixture(std::vector<std::string> args, Environment environment = {}) {
  // The program's path has to come first, as the argument vector of a process expects. Callers
  // pass only the options and filters.
  args.insert(args.begin(), TESTRUN_FIXTURE_PATH);
  return test_support::run_process({std::move(args), std::move(environment)});
}

// A run on the development channel, with `-Z unstable-options` given.
Finished unstable(std::vector<std::string> args, Environment environment = {}) {
  // Inserted ahead of the caller's words, and `fixture` then puts the program path in front of it,
  // giving path, -Zunstable-options, then the caller's arguments.
  args.insert(args.begin(), "-Zunstable-options");
  // `emplace` leaves an existing entry alone, so a caller that sets TESTRUN_UNSTABLE itself keeps
  // its own value.
  environment.emplace("TESTRUN_UNSTABLE", "1");
  return fixture(std::move(args), std::move(environment));
}

// The hostile suite's case whose name, output and failure message hold every character
// a report cannot carry as it is, reported in `format`.
Finished unprintable_case(const std::string& format) {
  // This is another program than the fixture suite, so the call builds its whole command line
  // instead of going through `unstable`. The filter leaves a single failing case, which the counts
  // "0 1 0" in the callers rely on.
  return test_support::run_process(
      {{TESTRUN_HOSTILE_PATH, "-Zunstable-options", "--format", format, "unprintable_"},
       {{"TESTRUN_UNSTABLE", "1"}}});
}

// Names in the order of their "started" events.
std::vector<std::string> started_order(const Finished& json_run) {
  // The match depends on the exact field order, with the name as the last field of the event.
  constexpr std::string_view prefix = R"({"type":"test","event":"started","name":")";
  std::vector<std::string> names;
  for (const std::string& line : lines_of(json_run.out)) {
    // What follows the prefix is the name and then a closing quote and brace, hence the 2 taken
    // off the length. Escapes in the name are not decoded, which is enough for plain names such as
    // pass_000.
    if (line.starts_with(prefix))
      names.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 2));
  }
  return names;
}

// Raw text is searched for exact escapes first, then an independent parser counts the outcomes.
// Together they catch a report that parses but has lost bytes, and one that looks right but does
// not parse.
TEST(JsonReport, EveryLineParsesAndTheCountsEqualTheSummary) {
  const Finished run = unstable({"--format", "json"});
  // The fixture suite has failing cases, so 101 is the expected status of a complete run and not a
  // sign of a broken one.
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err, "");
  // Control characters are escaped, never written raw, so each event is one line.
  for (const std::string& line : lines_of(run.out)) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20;
    })) << line;
  }
  // EF BF BD is U+FFFD in UTF-8, the replacement for bytes that were not valid UTF-8. DEL is
  // escaped too, although JSON would allow it raw.
  EXPECT_NE(run.out.find(R"("output":"esc \u001b[31mred\u001b[0m ]]> <tag a=\"1\"> & ' \u007f )"
                         "\xEF\xBF\xBD\xEF\xBF\xBD"),
            std::string::npos);
  // C1 controls too, and nothing else beyond ASCII: U+0145 ends in the byte of U+0085.
  EXPECT_NE(run.out.find(R"( cr\r c1 \u0080\u0085\u009b\u009f not c1 )"
                         "\xC5\x85"
                         R"(\n)"),
            std::string::npos)
      << run.out;
  // Text follows the NUL in the message, so this also shows that the message is not cut off there
  // as a C string would be.
  EXPECT_NE(
      run.out.find(
          R"("message":"hostile \"message\" ]]></failure>\u001b\u0000)"
          "\xEF\xBF\xBD"
          R"(\nsecond line","position":{"file":"tests/testrun/fixture_suite.cpp","line":60,"column":3}})"),
      std::string::npos);
  // A passed case's output is reported as well, not only a failed one's.
  const std::vector<std::string> lines = lines_of(run.out);
  // Found by its prefix, not by its index, so the check does not depend on where the event comes
  // in the report.
  const auto passed_with_output = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
    return line.starts_with(
        R"({"type":"test","event":"finished","name":"capture_all_streams","outcome":"ok",)");
  });
  // The iterator is dereferenced next, so a missing event has to stop the test here.
  ASSERT_NE(passed_with_output, lines.end()) << run.out;
  // The lines written to stdout and stderr are interleaved in one output field, in the order
  // shown, and that field closes the event.
  EXPECT_TRUE(passed_with_output->ends_with(
      R"("output":"cout line\ncerr line\nclog line\nprintf 1\nfprintf stderr\nputs line\n"})"))
      << *passed_with_output;

  // The console summary of a separate run must give the same numbers as `whole_run_counts`, which
  // the parser's count is held to below. A case added to the fixture suite changes both.
  EXPECT_NE(fixture({}).out.find("test result: FAILED. 105 passed; 7 failed; 3 ignored;"),
            std::string::npos);
  const TemporaryFile report("report.jsonl", run.out);
  expect_report_counts("json", report.path(), whole_run_counts);
}

TEST(JsonReport, EveryControlCharacterIsEscapedInNamesAndOutput) {
  // The case's name and output hold the characters, so both ways into the report are covered.
  const Finished run = unprintable_case("json");
  EXPECT_EQ(run.status, 101);
  for (const std::string& line : lines_of(run.out)) {
    // Stricter than the test above: DEL must not appear raw either.
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    })) << line;
  }
  // The first and the last of them, in the name and in the output.
  EXPECT_NE(run.out.find(R"("name":"unprintable_\u0000\u0001)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"("output":"\u0000\u0001)"), std::string::npos) << run.out;
  // EF BF BE and EF BF BF are U+FFFE and U+FFFF, which are valid UTF-8 and stay as they are in
  // JSON. The JUnit test below expects them spelled out instead.
  EXPECT_NE(run.out.find(R"(\u001e\u001f\u007f)"
                         "\xEF\xBF\xBE\xEF\xBF\xBF\",\"outcome\""),
            std::string::npos)
      << run.out;
  const TemporaryFile report("unprintable.jsonl", run.out);
  expect_report_counts("json", report.path(), "0 1 0\n");
}

TEST(JsonReport, ListsAndNamesTheSeed) {
  // The whole output is compared, so a listing must hold nothing but the two matching cases and
  // the closing totals.
  EXPECT_EQ(unstable({"--format", "json", "--list", "throw_"}).out,
            "{\"type\":\"test\",\"event\":\"listed\",\"name\":\"throw_int\"}\n"
            "{\"type\":\"test\",\"event\":\"listed\",\"name\":\"throw_runtime_error\"}\n"
            "{\"type\":\"suite\",\"event\":\"listed\",\"tests\":2,\"benchmarks\":0}\n");
  // The seed is 2^64 - 1, the largest one accepted. It is written as a string because a reader
  // that holds JSON numbers as doubles would round it, being exact only up to 2^53.
  const Finished run =
      unstable({"--format", "json", "--shuffle-seed", "18446744073709551615", "pass_000"});
  EXPECT_TRUE(
      run.out.starts_with("{\"type\":\"suite\",\"event\":\"started\",\"test_count\":1,\"shuffle_"
                          "seed\":\"18446744073709551615\"}\n"))
      << run.out;
}

TEST(JunitReport, ValidatesAgainstTheSchemaAndCountsEqualTheSummary) {
  // The log file's warning must not get into the document.
  const std::string log =
      ::testing::TempDir() + "testrun_junit_" + std::to_string(::getpid()) + ".log";
  // The process id in the log's name keeps test processes running at the same time from sharing a
  // file. The option is given for the warning it causes; the log's contents are not looked at.
  const Finished run = unstable({"--format", "junit", "--logfile", log});
  std::filesystem::remove(log);
  EXPECT_EQ(run.status, 101);
  // The warning belongs on stderr, since stdout carries the document.
  EXPECT_EQ(run.err, "warning: `--logfile` is deprecated\n");
  // An XML declaration is allowed only at the very start of a document, so even a blank line
  // before it would make the report ill-formed.
  EXPECT_TRUE(run.out.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites "))
      << run.out;
  EXPECT_TRUE(run.out.ends_with("</testsuite>\n</testsuites>\n"));
  // Forbidden characters are shown, markup and the CDATA end are inert.
  EXPECT_NE(run.out.find("<system-out>esc \\x1b[31mred\\x1b[0m ]]&gt; &lt;tag a=&quot;1&quot;&gt; "
                         "&amp; &apos; \x7f "
                         "\xEF\xBF\xBD\xEF\xBF\xBD \\u{fffe} \\x01\\x00 cr&#13; "
                         "c1 \xC2\x80\xC2\x85\xC2\x9B\xC2\x9F not c1 \xC5\x85\n"),
            std::string::npos)
      << run.out;
  // The message attribute stops after the first line: the "second line" seen in the JSON report is
  // not in it. Quotes become &quot; because the attribute is delimited by them.
  EXPECT_NE(
      run.out.find(
          "<failure type=\"failure\" message=\"hostile &quot;message&quot; ]]&gt;&lt;/failure&gt;"
          "\\x1b\\x00\xEF\xBF\xBD\">thread &apos;print_hostile_bytes&apos;"),
      std::string::npos)
      << run.out;
  // An ignored case still gets an element, with zero time and its reason, so that the totals match
  // the number of elements.
  EXPECT_NE(
      run.out.find("<testcase classname=\"testrun_fixture\" name=\"ignored_case\" time=\"0.000\">\n"
                   "      <skipped message=\"not today\"/>\n"),
      std::string::npos);

  const TemporaryFile report("report.xml", run.out);
  // The schema check and the count are separate: a document can be valid and still leave out a
  // case.
  expect_valid_junit(report.path());
  expect_report_counts("junit", report.path(), whole_run_counts);
}

TEST(JunitReport, CharactersXmlCannotHoldAreShownAndTheDocumentParses) {
  const Finished run = unprintable_case("junit");
  EXPECT_EQ(run.status, 101);
  // Written out by hand from the rules: tab, line feed and carriage return are kept (as
  // references where a reader would change them), DEL is a character XML allows, and
  // the rest are shown by their numbers.
  const std::string before_tab = "\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08";
  // Takes up again at 0x0b. Carriage return is the reference &#13; in both places, because an XML
  // reader turns a raw one into a line feed. The \x7f here is the DEL byte itself, while the
  // doubled backslashes stand for visible text.
  const std::string after_line_feed =
      "\\x0b\\x0c&#13;\\x0e\\x0f\\x10\\x11\\x12\\x13\\x14\\x15\\x16\\x17\\x18\\x19\\x1a\\x1b"
      "\\x1c\\x1d\\x1e\\x1f\x7f\\u{fffe}\\u{ffff}";
  // In an attribute a reader turns raw tabs and line feeds into spaces, so they must be references
  // to survive.
  EXPECT_NE(run.out.find("name=\"unprintable_" + before_tab + "&#9;&#10;" + after_line_feed + "\""),
            std::string::npos)
      << run.out;
  // Element text keeps tabs and line feeds, so here they are raw.
  EXPECT_NE(run.out.find("<system-out>" + before_tab + "\t\n" + after_line_feed), std::string::npos)
      << run.out;
  const TemporaryFile report("unprintable.xml", run.out);
  expect_valid_junit(report.path());
  expect_report_counts("junit", report.path(), "0 1 0\n");
}

// Orders are read from the "started" events of separate processes, so equal lists mean that the
// seed, and nothing kept from an earlier run, decides the order.
TEST(Shuffle, TheSeedAloneFixesTheOrder) {
  // With one thread cases start strictly one after another; with more, the order of events could
  // vary between runs of the same seed.
  const std::vector<std::string> args{"--format", "json", "--test-threads", "1", "pass_"};
  // Works on a copy of the shared arguments, so the options of one call do not leak into the next.
  const auto order = [&](std::string seed, std::vector<std::string> extra = {}) {
    std::vector<std::string> words = args;
    words.insert(words.end(), {"--shuffle-seed", std::move(seed)});
    words.insert(words.end(), extra.begin(), extra.end());
    return started_order(unstable(words));
  };
  const std::vector<std::string> first = order("42");
  // Guards the comparisons below, which would prove nothing on empty lists: two empty orders are
  // equal whatever the seeds.
  ASSERT_EQ(first.size(), 100U);
  EXPECT_FALSE(std::is_sorted(first.begin(), first.end()));
  EXPECT_EQ(order("42"), first);
  EXPECT_NE(order("43"), first);

  // A filtered run keeps the relative order of the whole run.
  std::vector<std::string> kept;
  // Expected result: the names from pass_010 to pass_019 and pass_099, in the order they had in
  // the full run.
  std::copy_if(first.begin(), first.end(), std::back_inserter(kept), [](const std::string& name) {
    return name.starts_with("pass_01") || name == "pass_099";
  });
  // Two-digit prefixes drop ten cases each, so pass_00 removes pass_000 to pass_009. The nineties
  // go one by one up to pass_098 to leave pass_099. If the shuffle ran after filtering, the
  // shorter list would generally come out in another order.
  EXPECT_EQ(order("42", {"--skip", "pass_00",  "--skip", "pass_02",  "--skip", "pass_03",
                         "--skip", "pass_04",  "--skip", "pass_05",  "--skip", "pass_06",
                         "--skip", "pass_07",  "--skip", "pass_08",  "--skip", "pass_090",
                         "--skip", "pass_091", "--skip", "pass_092", "--skip", "pass_093",
                         "--skip", "pass_094", "--skip", "pass_095", "--skip", "pass_096",
                         "--skip", "pass_097", "--skip", "pass_098"}),
            kept);

  // A chosen seed is shown so that the run can be repeated with it.
  const Finished chosen = unstable({"--shuffle", "--test-threads", "1", "pass_"});
  const std::vector<std::string> lines = lines_of(chosen.out);
  // Needed before line index 2 is read. The output opens with an empty line and the "running"
  // line, and the seed comes third.
  ASSERT_GE(lines.size(), 3U);
  ASSERT_TRUE(lines[2].starts_with("shuffle seed: ")) << chosen.out;
  // The label "shuffle seed: " is 14 characters long, so the rest of the line is the number.
  const std::string seed = lines[2].substr(14);
  std::vector<std::string> pretty_order;
  for (const std::string& line : lines) {
    // Skips the 5 characters of "test " and takes the 8 of a name such as pass_042.
    if (line.starts_with("test pass_")) pretty_order.push_back(line.substr(5, 8));
  }
  // The first run used the console format and this one uses JSON, so the seed must give the same
  // order in both.
  EXPECT_EQ(order(seed), pretty_order);
}

TEST(Shuffle, BadSeedsAreRefused) {
  // The last seed is 2^64, one above the largest value accepted in the JSON listing test. An empty
  // seed gets its own reason instead of counting as zero or as no seed.
  const std::pair<std::string, std::string> rows[] = {
      {"x", "invalid digit found in string"},
      {"", "cannot parse integer from empty string"},
      {"18446744073709551616", "number too large to fit in target type"},
  };
  for (const auto& [seed, reason] : rows) {
    const Finished run = unstable({"--shuffle-seed", seed});
    EXPECT_EQ(run.err, "error: argument for --shuffle-seed must be a whole number (error: " +
                           reason + ")\n");
    // A refused seed stops the program before anything is printed for the run.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 101);
  }
}

TEST(CaseTimes, ReportTimeMarksCasesPastTheirThresholds) {
  // The thresholds are the warning and critical limits in milliseconds, separated by a comma. The
  // mark is the text expected after the time.
  struct Row {
    std::string thresholds;
    std::string mark;
  };
  // The case takes about 30 ms, so it is over 1 but far below 100000 in the first row. In the
  // second it is past both limits and only the critical mark is shown. Equal limits, as in 0,0,
  // are accepted.
  const Row rows[] = {
      {"1,100000", " (warning: over 1ms)\n"},
      {"1,5", " (critical: over 5ms)\n"},
      {"0,0", " (critical: over 0ms)\n"},
  };
  // An isolated case is timed in its own process, and its time is the one shown.
  for (const std::string isolate : {"0", "1"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE("TESTRUN_ISOLATE=" + isolate);
      const Finished run =
          unstable({"--report-time", "--test-threads", "1", "slow_case"},
                   {{"TESTRUN_INTEGRATION_TIME", row.thresholds}, {"TESTRUN_ISOLATE", isolate}});
      // The fixed text is 25 characters up to and including "0.", which is where the offsets below
      // come from. A time of a second or more would not match.
      const std::size_t at = run.out.find("test slow_case ... ok <0.");
      ASSERT_NE(at, std::string::npos) << run.out;
      // The length runs through the line feed, so the expected marks end in one as well.
      const std::string line = run.out.substr(at, run.out.find('\n', at) + 1 - at);
      // The iterators and the substring below reach index 28, so a shorter line must stop the test
      // first.
      ASSERT_GT(line.size(), 28U);
      // Three decimals, then the mark.
      EXPECT_TRUE(std::all_of(line.begin() + 25, line.begin() + 28, [](char c) {
        return c >= '0' && c <= '9';
      })) << line;
      EXPECT_EQ(line.substr(28), "s>" + row.mark) << line;
      // Reporting never fails a case, even past the critical limit; that is left to --ensure-time,
      // tested below.
      EXPECT_EQ(run.status, 0);
    }
  }
  // Under the thresholds: the time alone; coloured only when marked.
  const Finished quick = unstable({"--report-time", "--color", "always", "pass_000", "slow_case"},
                                  {{"TESTRUN_INTEGRATION_TIME", "10000,20000"}});
  EXPECT_NE(quick.out.find("test pass_000 ... \x1b[32mok\x1b[0m <0.000s>\n"), std::string::npos)
      << quick.out;
  const Finished marked = unstable({"--report-time", "--color", "always", "slow_case"},
                                   {{"TESTRUN_INTEGRATION_TIME", "1,5"}});
  // The red runs from the opening bracket of the time through the mark, while "ok" keeps a colour
  // of its own that is reset before it.
  EXPECT_NE(marked.out.find("ok\x1b[0m \x1b[31m<0.0"), std::string::npos) << marked.out;
  EXPECT_NE(marked.out.find("s> (critical: over 5ms)\x1b[0m\n"), std::string::npos) << marked.out;
}

TEST(CaseTimes, EnsureTimeFailsACasePastItsCriticalThreshold) {
  for (const std::string isolate : {"0", "1"}) {
    SCOPED_TRACE("TESTRUN_ISOLATE=" + isolate);
    // The quick case is run alongside to show that only the case past its limit fails, which gives
    // the summary of 1 passed and 1 failed.
    const Finished run =
        unstable({"--ensure-time", "--test-threads", "1", "slow_case", "pass_000"},
                 {{"TESTRUN_INTEGRATION_TIME", "1,5"}, {"TESTRUN_ISOLATE", isolate}});
    EXPECT_NE(run.out.find("test slow_case ... FAILED\n"), std::string::npos) << run.out;
    // Only the leading "0.0" is matched, since the remaining digits differ from run to run.
    EXPECT_NE(run.out.find("---- slow_case stdout ----\n\nerror: the case took 0.0"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("s, past the critical time of 5ms for integration cases\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("test result: FAILED. 1 passed; 1 failed;"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.status, 101);
  }
  // The defaults leave a 30 ms integration case alone.
  EXPECT_EQ(unstable({"--ensure-time", "slow_case"}).status, 0);
  // A failure is in the JSON report with its message and the case's position.
  const Finished json = unstable({"--ensure-time", "--format", "json", "slow_case"},
                                 {{"TESTRUN_INTEGRATION_TIME", "0,1"}});
  EXPECT_NE(json.out.find("\"message\":\"the case took 0.0"), std::string::npos) << json.out;
  // No check failed inside the body, so there is no failing line to point at, and the position is
  // the one of the case itself.
  EXPECT_NE(
      json.out.find("past the critical time of 1ms for integration cases\",\"position\":{\"file\":"
                    "\"tests/testrun/fixture_suite.cpp\",\"line\":62,\"column\":4}}"),
      std::string::npos)
      << json.out;
}

TEST(CaseTimes, BadThresholdsStopTheRunLikeABadThreadCount) {
  // Covers a missing number on either side, text that is no number, a first limit above the
  // second, one number too many, and a variable that is set but empty, which does not count as
  // unset.
  for (const std::string value : {"5", "5,", ",5", "a,b", "10,5", "1,2,3", ""}) {
    for (const char* option : {"--report-time", "--ensure-time"}) {
      const Finished run = unstable({option, "pass_000"}, {{"TESTRUN_UNIT_TIME", value}});
      // Only the start of this line is matched; what stands in the parentheses is not compared.
      EXPECT_NE(run.err.find("\nthread 'main' ("), std::string::npos) << value;
      EXPECT_NE(run.err.find(
                    "TESTRUN_UNIT_TIME is `" + value +
                    "`, should be WARN_MS,CRITICAL_MS: two whole numbers of milliseconds with the "
                    "first not above the second\n"),
                std::string::npos)
          << run.err;
      // The thresholds are read before the first line of the report, so a bad value leaves stdout
      // empty.
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.status, 101);
    }
  }
  // Without either option the variables are never read.
  EXPECT_EQ(unstable({"pass_000"}, {{"TESTRUN_UNIT_TIME", "bad"}}).status, 0);
}

TEST(CaseTimes, ReportTimeIsRefusedWithTheTerseFormat) {
  // Both spellings of the terse format are tried, with --report-time before and after it, so the
  // refusal can't depend on the order of the options. The error names --format=terse for -q too.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--report-time", "-q"}, {"--format", "terse", "--report-time"}}) {
    const Finished run = unstable(args);
    EXPECT_EQ(run.err, "error: the option --report-time is not available with --format=terse\n");
    EXPECT_EQ(run.status, 101);
  }
}

TEST(Bench, NoBenchmarksMeansNoCaseRuns) {
  const Finished run = fixture({"--bench"});
  // The 115 filtered out are the whole suite: 105 passing, 7 failing and 3 ignored cases. The
  // comparison stops before the elapsed time, which varies.
  EXPECT_TRUE(run.out.starts_with(
      "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; "
      "115 filtered out; finished in "))
      << run.out;
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(fixture({"--bench", "--list"}).out, "0 tests, 0 benchmarks\n");
  // With --test as well, the tests run.
  EXPECT_NE(fixture({"--bench", "--test", "pass_000"}).out.find("test pass_000 ... ok\n"),
            std::string::npos);
}

// Each of the two flags alone does its own work and not the other's.
TEST(DevelopmentChannel, FailFastStopsAtAFailureAndExcludeShouldPanicLeavesOutExpectedOnes) {
  // One flag with what it must do to the cases around `fail_first`: the one expected to fail,
  // which comes before it, and the passing one after it.
  struct Row {
    std::string option;
    bool expected_failure_runs;
    bool case_after_the_failure_runs;
  };
  // Under --fail-fast the expected failure runs and counts as a pass, so the run stops at
  // fail_first and not earlier. Under --exclude-should-panic it is left out, and fail_first does
  // not keep pass_000 from running.
  const Row rows[] = {{"--fail-fast", true, false}, {"--exclude-should-panic", false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    // One thread is essential: with two, pass_000 could already have started when fail_first
    // fails.
    const Finished run = unstable(
        {row.option, "--test-threads", "1", "--exact", "expect_failure", "fail_first", "pass_000"});
    EXPECT_EQ(run.out.find("test expect_failure ") != std::string::npos, row.expected_failure_runs)
        << run.out;
    EXPECT_NE(run.out.find("test fail_first ... FAILED\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("test pass_000 ") != std::string::npos, row.case_after_the_failure_runs)
        << run.out;
    // `fail_first` runs and fails under either flag, so both runs end with the failure status.
    EXPECT_EQ(run.status, 101);
  }
}

TEST(DevelopmentChannel, OnlyTheValueOneSwitchesItOn) {
  // The values " 1", "1 " and "01" would all read as one if parsed as numbers, so the variable
  // must be compared as exact text.
  for (const std::string value : {"yes", "", "0", "true", " 1", "1 ", "01"}) {
    // Calls `fixture` directly because `unstable` would add a second -Z. The option is also given
    // here as two words instead of the joined form used there.
    const Finished run =
        fixture({"-Z", "unstable-options", "pass_000"}, {{"TESTRUN_UNSTABLE", value}});
    EXPECT_EQ(run.err,
              "error: the option `Z` is accepted only on the development channel (set "
              "TESTRUN_UNSTABLE=1 to "
              "switch to it)\n")
        << "TESTRUN_UNSTABLE=" << value;
    EXPECT_EQ(run.status, 101);
  }
  // The same arguments succeed with the value 1, so the refusals above come from the variable and
  // not from how the option is written.
  EXPECT_EQ(fixture({"-Z", "unstable-options", "pass_000"}, {{"TESTRUN_UNSTABLE", "1"}}).status, 0);
}

}  // namespace

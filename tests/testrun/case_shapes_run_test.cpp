// Sections, template cases, tags and death checks as a suite's user meets them: the
// blocks their failures print, in each format and isolated, the cases a tag selects,
// and death checks run beside other cases on parallel threads.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/subprocess.hpp"

namespace {

using test_support::Finished;
using Environment = std::map<std::string, std::optional<std::string>>;

// Goes with the arguments "-Z unstable-options" in the runs below that ask for the json or junit
// format or for a shuffle seed. Tests that need more variables copy it and add to the copy.
const Environment unstable = {{"TESTRUN_UNSTABLE", "1"}};

// The suite's path goes in front as argv[0], so callers list only the arguments after it. The
// arguments are taken by value because they are changed here and then moved into the process's
// description.
Finished suite(std::vector<std::string> args, Environment environment = {}) {
  args.insert(args.begin(), TESTRUN_CASE_SHAPES_SUITE_PATH);
  return test_support::run_process(
      {.argv = std::move(args), .environment = std::move(environment)});
}

// Thread ids change from run to run, and the suite's path from tree to tree.
std::string normalised(const std::string& text) {
  // The pattern needs the quote before the id and the word after it, so other numbers in
  // parentheses stay: "thread 'death_hangs' (4242) panicked" becomes "thread 'death_hangs' (N)
  // panicked", the form notice() writes.
  static const std::regex thread_id(R"(' \(\d+\) panicked)");
  std::string result = std::regex_replace(text, thread_id, "' (N) panicked");
  const std::string source = TESTRUN_CASE_SHAPES_SUITE_SOURCE;
  // Each search starts again at the name just put in. That ends because the full path cannot be
  // found inside the bare file name, so the macro has to hold a path longer than
  // "case_shapes_suite.cpp".
  for (std::size_t at = result.find(source); at != std::string::npos;
       at = result.find(source, at)) {
    result.replace(at, source.size(), "case_shapes_suite.cpp");
  }
  return result;
}

// The block of `name` under "failures:", from its heading to the next one (or to the
// list of names); empty when there is none.
std::string block_of(const std::string& out, std::string_view name) {
  // The heading is matched whole, with its "stdout ----" and newline, so a case whose name is only
  // the start of another's does not pick up the other's block.
  const std::string heading = "---- " + std::string(name) + " stdout ----\n";
  const std::size_t start = out.find(heading);
  if (start == std::string::npos) return {};
  // The search starts after this block's own heading, and the leading newline ties the dashes to
  // the start of a line.
  std::size_t end = out.find("\n---- ", start + heading.size());
  const std::size_t list = out.find("\n\nfailures:\n", start + heading.size());
  // The nearer of the two ends wins. Without a next heading the list of names ends the block, and
  // a heading that comes after the list is not this block's end. With neither, end stays npos and
  // the block runs to the end of the output.
  if (end == std::string::npos || (list != std::string::npos && list < end)) end = list;
  // The + 1 keeps the newline at `end`. For "boom\n\n---- next" the search finds the second
  // newline, so the block ends "boom\n\n"; this is why the expected texts below add one more "\n"
  // after the last notice.
  return out.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
}

// Where the compiler puts a check written on `line`: clang at the start of the call,
// g++ at its opening parenthesis.
std::size_t expected_column(std::string_view line) {
  // Columns count from 1 and find() from 0, hence the + 1 below. For a line that starts "
  // testrun::check_dies(" the call is at index 2 and the parenthesis at 21, which gives column 3
  // for clang and 22 for g++. The marked line must hold the call itself: without "testrun::" on it
  // both branches wrap round to 0.
  const std::size_t call = line.find("testrun::");
#if defined(__clang__)
  return call + 1;
#else
  return line.find('(', call) + 1;
#endif
}

// "case_shapes_suite.cpp:LINE:COLUMN" of the check on the line that ends "// marker".
std::string place(std::string_view marker) {
  // The source is read again for each marker, so the expected places follow the suite when its
  // lines move. A file that cannot be opened yields no lines and ends in the failure below.
  std::ifstream source(TESTRUN_CASE_SHAPES_SUITE_SOURCE);
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    // The marker has to be the whole trailing comment, with nothing after it, and the first line
    // that matches wins. A marker must therefore be unique in the suite, and a formatter that
    // moves the comment to another line changes the expected place.
    if (line.ends_with("// " + std::string(marker))) {
      return "case_shapes_suite.cpp:" + std::to_string(number) + ":" +
             std::to_string(expected_column(line));
    }
  }
  // This failure does not stop the test, so a string still has to be returned; the comparison that
  // uses it then fails too and shows the text "no such line".
  ADD_FAILURE() << "no line of the suite is marked " << marker;
  return "no such line";
}

// Builds a failure's text as it stands in a normalised block: an empty line, the thread and place,
// then the message. The message brings its own final newline, and a "section: " line where one is
// due. Compare it only with text that went through normalised(), since the id is written as (N).
std::string notice(std::string_view thread, std::string_view marker, std::string_view message) {
  return "\nthread '" + std::string(thread) + "' (N) panicked at " + place(marker) + ":\n" +
         std::string(message);
}

// The names of the cases a pretty run ran, whatever their outcome.
std::set<std::string> cases_run(const std::string& out) {
  // Only the outcomes ok and FAILED match. A skipped case's line reads "... ignored, reason" and
  // is left out of the set.
  static const std::regex result_line(R"(^test (.+) \.\.\. (ok|FAILED)$)");
  std::set<std::string> names;
  for (const std::string& line : test_support::lines_of(out)) {
    std::smatch match;
    if (std::regex_match(line, match, result_line)) names.insert(match[1]);
  }
  return names;
}

// Kept out of notice() because only some notices carry it; a test appends it after the notice it
// expects to be the first.
constexpr std::string_view note =
    "note: run with `TESTRUN_BACKTRACE=1` environment variable to display a backtrace\n";

// --- sections -------------------------------------------------------------------------

TEST(Sections, EveryLeafRunsOnceFromTheTopWithTheFixtureBuiltAnewForEachRun) {
  // As a part of a name, "sections_r" picks just the two cases that check the order of runs and
  // the fixture counts from within. Status 0 says those checks held.
  const Finished run = suite({"sections_r"});
  EXPECT_EQ(run.status, 0) << run.out;
  // A filter that matched nothing could leave the status at 0 as well, so the names of the cases
  // that ran are checked too.
  EXPECT_EQ(cases_run(run.out),
            (std::set<std::string>{"sections_rebuild_the_fixture", "sections_run_each_leaf_once"}));
}

TEST(Sections, AFailingLeafStopsNoSiblingAndEachFailureNamesItsPath) {
  // The vector starts with two items and "outer" pushes a third, so the leaves inside it see a
  // size of 3. The run for "last fails" never enters "outer", sees 2, and so fails its check for
  // 3.
  const Finished run = suite({"--exact", "sections_fail_alone"});
  EXPECT_EQ(run.status, 101);
  const std::string expected =
      "---- sections_fail_alone stdout ----\n" +
      notice("sections_fail_alone", "sections_fail_alone first",
             "section: sections_fail_alone / outer / first fails\n"
             "assertion `left == right` failed\n  left: 3\n right: 4\n"
             "  as written: testrun::check_eq(items.size(), 4)\n") +
      std::string(note) +
      notice("sections_fail_alone", "sections_fail_alone third",
             "section: sections_fail_alone / outer / third expects\n"
             "assertion `left == right` failed\n  left: 3\n right: 4\n"
             "  as written: testrun::expect_eq(items.back(), 4)\n") +
      notice("sections_fail_alone", "sections_fail_alone last",
             "section: sections_fail_alone / last fails\nassertion failed\n"
             "  as written: testrun::check(items.size() == 3)\n") +
      "\n";
  // The whole block is compared, which also fixes the order of the three notices, the note after
  // the first alone, and the silence of the leaf that passes.
  EXPECT_EQ(normalised(block_of(run.out, "sections_fail_alone")), expected) << run.out;
  // Counted over the whole output, so a failure repeated outside the case's block would show.
  EXPECT_EQ(test_support::occurrences(run.out, "section: "), 3);
}

TEST(Sections, ThePathShowsInEveryFormat) {
  struct Row {
    std::string_view name;
    std::vector<std::string> args;
    Environment environment;
    bool on_stderr;
    std::size_t first_times;  // the first and the last failing leaf's paths, in the whole
    std::size_t last_times;   // output
  };
  // These two formats print no "---- name stdout ----" blocks to cut out, so the rows count paths
  // over the whole output.
  const std::vector<std::string> json = {"-Z", "unstable-options", "--format", "json"};
  const std::vector<std::string> junit = {"-Z", "unstable-options", "--format", "junit"};
  const Row rows[] = {
      {"pretty", {}, {}, false, 1, 1},
      {"terse", {"-q"}, {}, false, 1, 1},
      {"pretty, isolated", {}, {{"TESTRUN_ISOLATE", "1"}}, false, 1, 1},
      {"not captured", {"--no-capture"}, {}, true, 1, 1},
      // The notice in "output", the message in "message".
      {"json", json, unstable, false, 2, 2},
      {"json, isolated", json, {{"TESTRUN_UNSTABLE", "1"}, {"TESTRUN_ISOLATE", "1"}}, false, 2, 2},
      // The failure's text and system-out; its message attribute is the first line of
      // the first failure.
      {"junit", junit, unstable, false, 3, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--exact", "sections_fail_alone"});
    const Finished run = suite(args, row.environment);
    EXPECT_EQ(run.status, 101);
    // Without capture the notices go straight to standard error; in the other rows they are part
    // of the report on standard output.
    const std::string& shown = row.on_stderr ? run.err : run.out;
    // The counts are exact: a format that loses the path in one of its places fails here, and so
    // does one that prints it twice.
    EXPECT_EQ(
        test_support::occurrences(shown, "section: sections_fail_alone / outer / first fails"),
        row.first_times)
        << shown;
    EXPECT_EQ(test_support::occurrences(shown, "section: sections_fail_alone / last fails"),
              row.last_times)
        << shown;
  }
}

TEST(Sections, WorkInRowsAfterAThrowAndOutsideTheirBlocksButNotOnAHelper) {
  // The filter "section" takes in every case with the word in its name, failing and passing, even
  // death_in_a_section. The checks below therefore look for single texts in one shared output.
  const Finished run = suite({"section"});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(test_support::occurrences(run.out,
                                      "section: sections_in_rows::large / below ten\n"
                                      "assertion `left < right` failed\n  left: 100\n right: 10\n"),
            1)
      << run.out;
  // The row "small" has the value 1, which is both positive and below ten, so it has no block;
  // "large" has 100 and fails the second section only.
  EXPECT_EQ(block_of(run.out, "sections_in_rows::small"), "");
  EXPECT_EQ(test_support::occurrences(
                block_of(run.out, "sections_after_a_failing_leaf"),
                "section: sections_after_a_failing_leaf / fails\nthe first leaf fails\n"),
            1);
  // The passing leaf's output can be seen because its case failed as a whole. One occurrence means
  // the leaf ran once, in the run after the failing one.
  EXPECT_EQ(test_support::occurrences(run.out, "the second leaf ran\n"), 1);
  // A skip in a leaf ends the runs: the case is skipped, and no leaf after it runs.
  EXPECT_EQ(test_support::occurrences(run.out, "test section_skips ... ignored, no network here\n"),
            1);
  EXPECT_EQ(test_support::occurrences(run.out, "ran after a skip"), 0);
  // A throw points at the case, as outside sections, and names the section it left.
  EXPECT_EQ(test_support::occurrences(run.out, "section: section_throws / throws\nout of range\n"),
            1);
  // A failure after the sections names those its run went through.
  const std::string after = normalised(block_of(run.out, "section_after_a_failure_outside"));
  // The check after the sections fails in both runs, and each run went through one leaf: the first
  // names x and the second y.
  EXPECT_EQ(test_support::occurrences(after, "section: section_after_a_failure_outside / x\n"), 1)
      << after;
  EXPECT_EQ(test_support::occurrences(after, "section: section_after_a_failure_outside / y\n"), 1)
      << after;
  EXPECT_EQ(test_support::occurrences(run.out,
                                      "TESTRUN_SECTION(\"on the helper\") was reached on a helper "
                                      "thread; sections belong on the case's own thread\n"),
            1);
  // That case names its sections after a counter, "1" and "-1", then "2" and "-2". Each run leaves
  // a new one behind, so the search for unfinished leaves would not end without the limit.
  EXPECT_EQ(test_support::occurrences(
                run.out, "the case's sections changed from run to run: after 10000 runs"),
            1);
}

// --- template cases -------------------------------------------------------------------

TEST(TemplateCases, OneCasePerTypeNamedAsTheSourceSpellsItThatListsAndFilters) {
  // Rows and types are joined to the case's name by "::", so this filter lists them and no plain
  // case. The order is by name rather than by source: char comes before int, and "[open" before
  // "a;b".
  const Finished listing = suite({"--list", "-q", "::"});
  EXPECT_EQ(listing.out,
            "holds_four_bytes::char: test\n"
            "holds_four_bytes::int: test\n"
            "holds_four_bytes::long long: test\n"
            "sections_in_rows::large: test\n"
            "sections_in_rows::small: test\n"
            "slow_template::int: test\n"
            "starts_empty::std::basic_string<char>: test\n"
            "starts_empty::std::deque<int>: test\n"
            "starts_empty::std::vector<int>: test\n"
            "tagged_odd_rows::[open: test\n"
            "tagged_odd_rows::a;b: test\n"
            "tagged_rows::large: test\n"
            "tagged_rows::small: test\n");

  // One at a time, so that the first notice, which carries the note, is char's.
  const Finished run = suite({"--test-threads", "1", "holds_four_bytes::"});
  // The int case passes and the other two fail, with sizes 1 and 8 against 4, so the run as a
  // whole fails.
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(test_support::occurrences(run.out, "running 3 tests\n"), 1);
  EXPECT_EQ(test_support::occurrences(run.out, "test holds_four_bytes::int ... ok\n"), 1);
  EXPECT_EQ(normalised(block_of(run.out, "holds_four_bytes::char")),
            "---- holds_four_bytes::char stdout ----\n" +
                notice("holds_four_bytes::char", "holds_four_bytes",
                       "assertion `left == right` failed\n  left: 1\n right: 4\n"
                       "  as written: testrun::check_eq(sizeof(T), 4)\n") +
                std::string(note) + "\n")
      << run.out;
  EXPECT_EQ(suite({"starts_empty"}).status, 0);
}

// --- tags -----------------------------------------------------------------------------

TEST(Tags, TestrunTagsSelectsBesideTheNameFilters) {
  // `more` holds variables beside TESTRUN_TAGS, and `run` the names expected to run. The rows show
  // that plain tags add up, that a tag after "!" takes cases away, that spaces and a trailing
  // comma do not matter, and that name filters narrow the result further.
  struct Row {
    std::string_view tags;
    std::vector<std::string> args;
    Environment more;
    std::set<std::string> run;
  };
  const Row rows[] = {
      {"slow", {}, {}, {"slow_template::int", "tagged_slow", "tagged_slow_net"}},
      {"slow,!net", {}, {}, {"slow_template::int", "tagged_slow"}},
      {" slow , ! net ,", {}, {}, {"slow_template::int", "tagged_slow"}},
      {"net,table",
       {},
       {},
       {"tagged_net", "tagged_slow_net", "tagged_rows::large", "tagged_rows::small"}},
      {"slow", {"tagged"}, {}, {"tagged_slow", "tagged_slow_net"}},
      {"slow", {"--skip", "net"}, {}, {"slow_template::int", "tagged_slow"}},
      {"slow",
       {},
       {{"TESTBRIDGE_TEST_ONLY", "-slow_template"}},
       {"tagged_slow", "tagged_slow_net"}},
      {"no_such_tag", {}, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tags));
    Environment environment = row.more;
    environment["TESTRUN_TAGS"] = std::string(row.tags);
    const Finished run = suite(row.args, environment);
    // The tagged cases all pass, and a tag that no case has gives an empty run with status 0, not
    // an error.
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(cases_run(run.out), row.run);
    // The suite has 41 cases, counting each row and each type as one. The tag "slow" runs three,
    // so 38 are filtered out. A case added to the suite changes this number and the total checked
    // below.
    EXPECT_EQ(test_support::occurrences(
                  run.out, "; " + std::to_string(41 - row.run.size()) + " filtered out;"),
              1)
        << run.out;
  }
  // Empty, it selects nothing away.
  EXPECT_EQ(test_support::occurrences(suite({"--list"}, {{"TESTRUN_TAGS", ""}}).out,
                                      "41 tests, 0 benchmarks"),
            1);
}

TEST(Tags, AListingShowsThemInJsonAndFollowsTheSelection) {
  const Finished listing =
      suite({"-Z", "unstable-options", "--format", "json", "--list", "tagged"}, unstable);
  // The whole listing is compared. Tags come in the order the case declares them, so
  // tagged_slow_net shows slow before net, and slow_template::int is absent because the filter
  // looks at names, not tags.
  EXPECT_EQ(listing.out,
            R"({"type":"test","event":"listed","name":"tagged_net","tags":["net"]})"
            "\n"
            R"({"type":"test","event":"listed","name":"tagged_odd_rows::[open","tags":["odd"]})"
            "\n"
            R"({"type":"test","event":"listed","name":"tagged_odd_rows::a;b","tags":["odd"]})"
            "\n"
            R"({"type":"test","event":"listed","name":"tagged_rows::large","tags":["table"]})"
            "\n"
            R"({"type":"test","event":"listed","name":"tagged_rows::small","tags":["table"]})"
            "\n"
            R"({"type":"test","event":"listed","name":"tagged_slow","tags":["slow"]})"
            "\n"
            R"({"type":"test","event":"listed","name":"tagged_slow_net","tags":["slow","net"]})"
            "\n"
            R"({"type":"suite","event":"listed","tests":7,"benchmarks":0})"
            "\n");
  // An untagged case's line is as it always was.
  EXPECT_EQ(test_support::occurrences(suite({"-Z", "unstable-options", "--format", "json", "--list",
                                             "--exact", "death_hangs"},
                                            unstable)
                                          .out,
                                      R"({"type":"test","event":"listed","name":"death_hangs"})"
                                      "\n"),
            1);
  // The variable selects in a listing as in a run: tagged_slow_net has the tag slow but is dropped
  // by "!net".
  EXPECT_EQ(suite({"--list", "-q"}, {{"TESTRUN_TAGS", "slow,!net"}}).out,
            "slow_template::int: test\ntagged_slow: test\n");
}

TEST(Tags, OneNoSelectionCouldNameIsRefusedBeforeAnything) {
  // Two rounds: the empty list stands for a run, given the name filter "fine" below, and the other
  // asks for a listing. The case with the bad tag does not match "fine", so the refusal does not
  // depend on its being selected.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
    const Finished run = test_support::run_process(
        {.argv = {TESTRUN_BAD_TAG_SUITE_PATH, args.empty() ? "fine" : args[0]}, .environment = {}});
    EXPECT_EQ(run.status, 101);
    // Nothing on standard output means that neither a run's heading nor part of a listing came
    // before the error.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error: the case 'spaced_tag' has the tag 'two words', which no selection can "
              "name: a tag is one word of letters, digits and _ - . : / +\n");
  }
}

// --- death checks ---------------------------------------------------------------------

// Each failing death check's block, as printed: how the child ended and what it wrote
// to standard error, which reaches neither the runner's standard error nor its output
// anywhere else.
std::map<std::string, std::string> death_blocks() {
  // The texts are in the form that normalised() and then without_notes() leave. "As written" puts
  // the check's source on one line, and the child's standard error follows, indented by four
  // spaces. In death_check_fails_in_child there are two places: the outer notice's is the death
  // check, the indented one's is the check inside the callable. Where the child ended as wanted
  // but wrote the wrong text, the line "its standard error should" tells the cause.
  return {
      {"death_wrong_status", notice("death_wrong_status", "death_wrong_status",
                                    "assertion `exits with status 3` failed\n"
                                    "  the child exited with status 4\n"
                                    "  as written: testrun::check_exits(3, [] { std::cerr << \"the "
                                    "first line\\nthe second line\\n\"; std::exit(4); })\n"
                                    "  the child's standard error:\n"
                                    "    the first line\n"
                                    "    the second line\n")},
      {"death_wrong_stderr", notice("death_wrong_stderr", "death_wrong_stderr",
                                    "assertion `is ended by signal 6 (Aborted)` failed\n"
                                    "  the child was ended by signal 6 (Aborted)\n"
                                    "  its standard error should contain \"bad state\"\n"
                                    "  as written: testrun::check_signals(SIGABRT, [] { std::cerr "
                                    "<< \"something else\\n\"; std::abort(); }, \"bad state\")\n"
                                    "  the child's standard error:\n"
                                    "    something else\n")},
      {"death_check_fails_in_child",
       notice("death_check_fails_in_child", "death_check_fails_in_child",
              "assertion `dies` failed\n"
              "  a check failed in the child (its notice is in its standard error)\n"
              "  as written: testrun::check_dies([] { std::cerr << \"checking\\n\"; "
              "testrun::check_eq(1, 2); std::abort(); })\n"
              "  the child's standard error:\n"
              "    checking\n"
              "\n"
              "    thread 'death_check_fails_in_child' (N) panicked at " +
                  place("in the child") +
                  ":\n"
                  "    assertion `left == right` failed\n"
                  "      left: 1\n"
                  "     right: 2\n")},
      {"death_stderr_by_matcher",
       notice("death_stderr_by_matcher", "death_stderr_by_matcher",
              "assertion `exits with status 1` failed\n"
              "  the child exited with status 1\n"
              "  its standard error should start with \"usage:\"\n"
              "  as written: testrun::check_exits(1, [] { std::cerr << \"error: no FILE\\n\"; "
              "std::exit(1); }, StartsWith{\"usage:\"})\n"
              "  the child's standard error:\n"
              "    error: no FILE\n")},
      {"death_returns",
       notice("death_returns", "death_returns",
              "assertion `dies` failed\n"
              "  the callable returned in the child, which did not end\n"
              "  as written: testrun::check_dies([] { std::cerr << \"fine\\n\"; })\n"
              "  the child's standard error:\n"
              "    fine\n")},
      {"death_throws",
       notice("death_throws", "death_throws",
              "assertion `dies` failed\n"
              "  the callable threw in the child: std::invalid_argument(\"no\")\n"
              "  as written: testrun::check_dies([] { throw std::invalid_argument(\"no\"); })\n"
              "  the child wrote nothing to standard error\n")},
      {"death_hangs", notice("death_hangs", "death_hangs",
                             "assertion `dies` failed\n"
                             "  the child was still running after 300 ms and was killed\n"
                             "  as written: testrun::check_dies([] { ::pause(); }, {}, "
                             "std::chrono::milliseconds(300))\n"
                             "  the child wrote nothing to standard error\n")},
      {"death_in_a_section", notice("death_in_a_section", "death_in_a_section",
                                    "section: death_in_a_section / returns\n"
                                    "assertion `is ended by signal 6 (Aborted)` failed\n"
                                    "  the callable returned in the child, which did not end\n"
                                    "  as written: testrun::check_signals(SIGABRT, [] {})\n"
                                    "  the child wrote nothing to standard error\n")},
  };
}

// The block without the heading, the backtrace note (which only the first notice of a
// process carries) and the child's own note, whichever case came first.
std::string without_notes(std::string block) {
  // An empty block has no newline, so heading_end is npos, the + 1 wraps to 0 and nothing is
  // erased. A missing block thus stays empty and fails the comparison.
  const std::size_t heading_end = block.find('\n');
  block.erase(0, heading_end + 1);
  // The indented note has to go first. The plain note is part of it, and erasing that first would
  // leave four stray spaces in the block.
  const std::string own_note = "    " + std::string(note);
  for (std::size_t at = block.find(own_note); at != std::string::npos; at = block.find(own_note))
    block.erase(at, own_note.size());
  for (std::size_t at = block.find(note); at != std::string::npos; at = block.find(note))
    block.erase(at, note.size());
  return block;
}

TEST(DeathChecks, AbortsExitsAndFailingChecksAreToldApartBesideParallelCases) {
  // The same expectations hold for both ways of running, so the reports may not depend on whether
  // a case runs in the runner's own process.
  for (const Environment& environment : {Environment{}, Environment{{"TESTRUN_ISOLATE", "1"}}}) {
    SCOPED_TRACE(environment.empty() ? "in-process" : "isolated");
    // Eight threads let the checks overlap with one another and with death_busy_neighbour, which
    // writes to both standard streams for 300 ms.
    const Finished run = suite({"--test-threads", "8", "death_"}, environment);
    EXPECT_EQ(run.status, 101);
    // These cases pass. The filter also runs death_floods and death_child_stdout_is_the_cases,
    // which fail and have tests of their own below.
    for (const char* passes : {"death_aborts", "death_exits_3", "death_stderr_by_predicate",
                               "death_leaves_a_sleeper", "death_busy_neighbour"}) {
      EXPECT_EQ(test_support::occurrences(run.out, "test " + std::string(passes) + " ... ok\n"), 1)
          << passes;
    }
    for (const auto& [name, expected] : death_blocks()) {
      // The extra newline is the empty line that block_of() keeps at the end of a block.
      EXPECT_EQ(without_notes(normalised(block_of(run.out, name))), expected + "\n") << run.out;
    }
    // What the children wrote to standard error is in their blocks alone.
    EXPECT_EQ(test_support::occurrences(run.out, "\n    the second line\n"), 1);
    // The two checks that write these texts pass, so what their children wrote is not reported at
    // all.
    EXPECT_EQ(test_support::occurrences(run.out + run.err, "about to abort"), 0);
    EXPECT_EQ(test_support::occurrences(run.out + run.err, "leaving with 3"), 0);
    // Holds although the children and the busy case write to standard error: the runner passes
    // none of it on.
    EXPECT_EQ(run.err, "");
  }
}

TEST(DeathChecks, AFloodOfStandardErrorIsKeptToItsFirst8MibAndTheRestCounted) {
  const Finished run = suite({"--exact", "death_floods"});
  EXPECT_EQ(run.status, 101);
  const std::string block = normalised(block_of(run.out, "death_floods"));
  // The expected text stops at the heading of the child's output; the megabytes after it are
  // counted below instead of being written out.
  const std::string head = notice(
      "death_floods", "death_floods",
      "assertion `exits with status 0` failed\n"
      "  the child exited with status 1\n"
      "  as written: testrun::check_exits(0, [] { const std::string line(1023, 'x'); for (int i = "
      "0; i < 20 * 1024; ++i) std::fprintf(stderr, \"%s\\n\", line.c_str()); std::exit(1); })\n"
      "  the child's standard error:\n");
  // Cuts the block to the length of its heading line plus `head`, so that a mismatch prints a few
  // lines and not the whole flood.
  EXPECT_EQ(block.substr(0, block.find('\n') + 1 + head.size()),
            "---- death_floods stdout ----\n" + head);
  // 8 MiB of the 20 MiB, 1024 bytes a line, each line shown indented.
  EXPECT_EQ(test_support::occurrences(block, "    " + std::string(1023, 'x') + "\n"), 8 * 1024);
  // The child writes 20 * 1024 lines of 1024 bytes, 20971520 in all. Less the 8388608 kept,
  // 12582912 remain.
  EXPECT_EQ(test_support::occurrences(block, "\n    ... 12582912 more bytes\n"), 1);
}

TEST(DeathChecks, WhatTheChildPrintsIsTheCasesOutput) {
  const Finished run = suite({"--exact", "death_child_stdout_is_the_cases"});
  EXPECT_EQ(run.status, 101);
  // The child's lines, by std::cout and by printf alike, stand before the case's own, as the case
  // goes on only after its check is done.
  EXPECT_EQ(normalised(block_of(run.out, "death_child_stdout_is_the_cases")),
            "---- death_child_stdout_is_the_cases stdout ----\n"
            "from the child\nand printf\nfrom the case\n" +
                notice("death_child_stdout_is_the_cases", "death_child_stdout_is_the_cases",
                       "show the output\n") +
                std::string(note) + "\n");
  // A forked child starts with a copy of its parent's buffers, so output can easily appear twice;
  // this text must appear once in the whole report.
  EXPECT_EQ(test_support::occurrences(run.out, "from the child"), 1);
}

// --- repeated runs --------------------------------------------------------------------

TEST(Repeat, RunsTheSelectionNTimesEachAsARunWithTheWorstStatus) {
  // `runs` is how many runs are expected and `failed_runs` how many of them fail. The case counts
  // its runs in a static and fails on the third, so "5" gives five runs with one failure,
  // "5,until-failure" stops after three, and "2,until-failure" ends before any failure.
  struct Row {
    std::string_view repeat;
    std::size_t runs;
    std::size_t failed_runs;
  };
  const Row rows[] = {
      {"1", 1, 0}, {"5", 5, 1}, {"5,until-failure", 3, 1}, {"2,until-failure", 2, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.repeat));
    const Finished run = suite({"--exact", "repeat_fails_on_the_third_run"},
                               {{"TESTRUN_REPEAT", std::string(row.repeat)}});
    // One failed run is enough for 101, even when later runs pass, as the fourth and fifth do in
    // the row "5".
    EXPECT_EQ(run.status, row.failed_runs == 0 ? 0 : 101);
    EXPECT_EQ(test_support::occurrences(run.out, "\nrunning 1 test\n"), row.runs) << run.out;
    EXPECT_EQ(test_support::occurrences(run.out, "\ntest result: ok. 1 passed; 0 failed;"),
              row.runs - row.failed_runs);
    EXPECT_EQ(test_support::occurrences(run.out, "\ntest result: FAILED. 0 passed; 1 failed;"),
              row.failed_runs);
    // The failing run is the third, wherever the runs stop.
    if (row.failed_runs > 0) {
      // The output up to the first FAILED result holds the headings of the runs so far, the
      // failing one's included, so three headings place the failure in the third run.
      const std::size_t failed = run.out.find("test result: FAILED");
      EXPECT_EQ(test_support::occurrences(run.out.substr(0, failed), "\nrunning 1 test\n"), 3);
      EXPECT_EQ(test_support::occurrences(run.out, "left: 3\n right: 3\n"), 1);
    }
  }
}

TEST(Repeat, ABadValueStopsTheRunAndJunitOnStandardOutputIsRefused) {
  // An empty value is an error here, while an empty TESTRUN_TAGS counts as no selection.
  for (const char* value : {"0", "", "x", "-1", "3,until", "3,until-failure,until-failure"}) {
    SCOPED_TRACE(value);
    const Finished run = suite({"--exact", "tagged_net"}, {{"TESTRUN_REPEAT", value}});
    EXPECT_EQ(run.status, 101);
    // The value is refused before the first run prints its heading.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(test_support::occurrences(run.err,
                                        "TESTRUN_REPEAT is `" + std::string(value) +
                                            "`, should be a positive integer, or one followed by "
                                            "`,until-failure`\n"),
              1)
        << run.err;
  }
  Environment junit = unstable;
  junit["TESTRUN_REPEAT"] = "2";
  const Finished run =
      suite({"-Z", "unstable-options", "--format", "junit", "--exact", "tagged_net"}, junit);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(test_support::occurrences(
                run.err,
                "TESTRUN_REPEAT is `2`, but the JUnit document of --format junit is "
                "one run's; XML_OUTPUT_FILE keeps the last run's\n"),
            1);
}

TEST(Repeat, EachShuffledRunHasAnOrderOfItsOwnAndTheJunitFileTheLastRun) {
  Environment environment = unstable;
  environment["TESTRUN_REPEAT"] = "3";
  const Finished run =
      suite({"-Z", "unstable-options", "--shuffle-seed", "7", "tagged"}, environment);
  EXPECT_EQ(run.status, 0);
  // Each run adds one to the seed given, so three runs from 7 print 7, 8 and 9, and any single
  // order can be had again by its own seed.
  for (const char* seed : {"shuffle seed: 7\n", "shuffle seed: 8\n", "shuffle seed: 9\n"})
    EXPECT_EQ(test_support::occurrences(run.out, seed), 1) << run.out;

  const std::string file = ::testing::TempDir() + "case_shapes_repeat.xml";
  // The limit is ten runs but the third fails and ends them, so the file should describe that
  // third run.
  const Finished until_failure =
      suite({"--exact", "repeat_fails_on_the_third_run"},
            {{"TESTRUN_REPEAT", "10,until-failure"}, {"XML_OUTPUT_FILE", file}});
  EXPECT_EQ(until_failure.status, 101);
  const std::string document = test_support::file_contents(file);
  // One test case, not three: each run's document takes the place of the one before.
  EXPECT_EQ(test_support::occurrences(document, "<testcase "), 1) << document;
  // The first two runs pass, so a failure count of 1 can only come from the third. The document
  // states the count in two places.
  EXPECT_EQ(test_support::occurrences(document, "failures=\"1\""), 2) << document;
}

}  // namespace

// The fixture and hostile suites run as Bazel runs a test: with a JUnit file of its own,
// a filter, a fail-fast switch, a premature exit file and a temporary directory of the
// test's own, in-process and isolated.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "report_tools.hpp"
#include "support/subprocess.hpp"
#include "testrun/host/sanitizer_build.hpp"

namespace testrun = corvane::testrun;

namespace {

using test_support::file_contents;
using test_support::Finished;
using Environment = std::map<std::string, std::optional<std::string>>;

enum class Suite { Fixture, Hostile };

// A way of running the same suite: the variables that switch it on, and a flag for the checks
// whose expectation depends on it.
struct Mode {
  std::string label;
  Environment environment;
  bool isolated;
};
const Mode in_process{"in-process", {}, false};
const Mode isolated{"isolated", {{"TESTRUN_ISOLATE", "1"}}, true};
const std::vector<Mode> both_modes{in_process, isolated};

// A folder of the test's own, gone when the test is.
class Folder {
 public:
  // The process id keeps parallel test processes apart and the counter keeps folders within one
  // process apart. A folder of the same name can remain from an earlier process that was killed,
  // so it is cleared before use.
  Folder() {
    static std::atomic<int> count{0};
    path_ = ::testing::TempDir() + "testrun_bazel_" + std::to_string(::getpid()) + "_" +
            std::to_string(count++);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  // A copy would remove the folder in its destructor while the original still uses it.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  // Joins the path and does not touch the disk, so it also serves for files that are expected to
  // be absent.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// In a value, "{dir}" stands for the run's own folder.
Environment placed(const Environment& environment, const Folder& folder) {
  Environment result;
  for (const auto& [name, value] : environment) {
    // An empty optional means "remove this variable" to run_process and has to be passed on as it
    // is.
    if (!value) {
      result[name] = value;
      continue;
    }
    std::string text = *value;
    // Replaces each "{dir}", 5 characters long, and searches again from the start. This ends
    // because the folder's path does not itself contain "{dir}".
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
      text.replace(at, 5, folder.path());
    result[name] = text;
  }
  return result;
}

Finished run_suite(Suite suite, std::vector<std::string> args, const Environment& environment) {
  // The suite's path becomes argv[0], which is also what run_process starts.
  args.insert(args.begin(), suite == Suite::Fixture ? TESTRUN_FIXTURE_PATH : TESTRUN_HOSTILE_PATH);
  test_support::Launch launch;
  launch.argv = std::move(args);
  launch.environment = environment;
  // Shorter than the 300 seconds a Launch has by default; a run killed by it is caught by the
  // timed_out check in `check`.
  launch.time_limit = std::chrono::seconds(120);
  return test_support::run_process(launch);
}

// What the console says of each case: "ok", "FAILED" or "ignored".
std::map<std::string, std::string> console_outcomes(const std::string& out) {
  std::map<std::string, std::string> outcomes;
  // The name may hold spaces, as it reaches up to the last " ... " that fits. The optional tail
  // accepts text after the word, as in "ignored, reason", and leaves it out of the outcome.
  static const std::regex line(R"(^test (.+) \.\.\. (ok|FAILED|ignored)(, .*)?$)");
  std::smatch match;
  for (const std::string& text : test_support::lines_of(out)) {
    // Outcomes are kept by name, so the order of the lines is lost and a name printed twice would
    // count once.
    if (std::regex_match(text, match, line)) outcomes[match[1]] = match[2];
  }
  return outcomes;
}

// What a JUnit document says of each case, in the console's words, with "error" for a
// case that was running when the process ended.
std::map<std::string, std::string> junit_outcomes(const std::string& xml) {
  std::map<std::string, std::string> outcomes;
  // The `re` delimiter is needed because the pattern contains a parenthesis followed by a quote,
  // which would end a plain raw string. The attributes are matched lazily so that the slash of a
  // self-closed element lands in the second group; a greedy match would swallow it. Names are
  // taken as written, with XML escapes left in place.
  static const std::regex opening(R"re(<testcase classname="[^"]*" name="([^"]*)"[^>]*?(/?)>)re");
  for (auto match = std::sregex_iterator(xml.begin(), xml.end(), opening);
       match != std::sregex_iterator(); ++match) {
    const std::string name = (*match)[1];
    // A self-closed testcase has no children, hence no failure, error or skip.
    if ((*match)[2] == "/") {
      outcomes[name] = "ok";
      continue;
    }
    // The element's content starts right after the opening tag and stops at the next closing tag,
    // so a failure of a later case is not put down to this one.
    const std::size_t body = static_cast<std::size_t>(match->position() + match->length());
    const std::string element = xml.substr(body, xml.find("</testcase>", body) - body);
    if (element.find("<failure") != std::string::npos) {
      outcomes[name] = "FAILED";
    } else if (element.find("<error") != std::string::npos) {
      outcomes[name] = "error";
    } else if (element.find("<skipped") != std::string::npos) {
      outcomes[name] = "ignored";
    } else {
      // An element can have content, such as captured output, and still belong to a case that
      // passed.
      outcomes[name] = "ok";
    }
  }
  return outcomes;
}

std::set<std::string> names_of(const std::map<std::string, std::string>& outcomes) {
  std::set<std::string> names;
  for (const auto& [name, outcome] : outcomes) names.insert(name);
  return names;
}

// A run as its checks see it.
struct Outcome {
  // These are references, so an Outcome is valid only while the run, folder and mode it was built
  // from are alive. Expectations use it during the call and must not keep it.
  const Finished& run;
  const Folder& folder;
  const Mode& mode;
};
using Expectation = std::function<void(const Outcome&)>;

// The names are captured by value, because the returned function is called long after this
// parameter is gone. Comparing whole sets catches a case that ran without being asked for as well
// as one that is missing.
Expectation ran_exactly(std::set<std::string> names) {
  return [names](const Outcome& outcome) {
    EXPECT_EQ(names_of(console_outcomes(outcome.run.out)), names) << outcome.run.out;
  };
}

// Stricter than ran_exactly: the result of each case has to agree too.
Expectation outcomes_are(std::map<std::string, std::string> outcomes) {
  return [outcomes](const Outcome& outcome) {
    EXPECT_EQ(console_outcomes(outcome.run.out), outcomes) << outcome.run.out;
  };
}

// For a run turned down before it starts: the error must be the whole of standard error, and
// nothing at all may have been printed on standard output.
Expectation refused_with(std::string error) {
  return [error](const Outcome& outcome) {
    EXPECT_EQ(outcome.run.err, error);
    EXPECT_EQ(outcome.run.out, "");
  };
}

// For a setting the runner panics over. The thread's number and the position in runner.cpp are not
// fixed here, so the notice is checked in pieces: its start, the source it names, and the message
// on a line of its own.
Expectation stops_with_notice(std::string message) {
  return [message](const Outcome& outcome) {
    EXPECT_TRUE(outcome.run.err.starts_with("\nthread 'main' (")) << outcome.run.err;
    EXPECT_NE(outcome.run.err.find(") panicked at src/testrun/runner.cpp:"), std::string::npos)
        << outcome.run.err;
    EXPECT_NE(outcome.run.err.find("\n" + message + "\n"), std::string::npos) << outcome.run.err;
    EXPECT_EQ(outcome.run.out, "");
  };
}

// `left` says whether the file must still be there once the run has ended. The file has to be
// named "premature" in the run's folder, as the rows set it.
Expectation premature_exit_file(bool left) {
  return [left](const Outcome& outcome) { EXPECT_EQ(exists(outcome.folder / "premature"), left); };
}

// Applies the expectations in the order given. A failed EXPECT in one does not keep the later ones
// from running.
Expectation all_of(std::vector<Expectation> expectations) {
  return [expectations](const Outcome& outcome) {
    for (const Expectation& expectation : expectations) expectation(outcome);
  };
}

// The JUnit file holds what the console showed, case by case, and validates.
void expect_junit_file_matches_console(const Outcome& outcome) {
  const std::string path = outcome.folder / "test.xml";
  // Returns from this helper alone; the caller's own checks still follow.
  ASSERT_TRUE(exists(path)) << outcome.run.err;
  // Nothing under the ".incomplete" name may remain once the run has ended.
  EXPECT_FALSE(exists(path + ".incomplete"));
  const std::string xml = file_contents(path);
  // Both sides use the console's words, so the maps can be compared directly. The console has no
  // "error", so a case the document records as cut off makes them differ.
  EXPECT_EQ(junit_outcomes(xml), console_outcomes(outcome.run.out)) << xml;
  testrun_tests::expect_valid_junit(path);
}

// The fixture's flood: 12288 lines of 1024 bytes, past the 8 MiB kept in memory. Where
// it cannot spill to a file, a line counting what was left out stands in its middle.
Expectation flood_shown_whole(bool whole) {
  return [whole](const Outcome& outcome) {
    EXPECT_NE(outcome.run.out.find("failed after a flood\n"), std::string::npos);
    // Lines are numbered from 0, so 12287 is the last of the 12288. It must be shown even when the
    // middle was left out.
    EXPECT_NE(outcome.run.out.find("\n12287 "), std::string::npos);
    // The left side is true when the note about left-out bytes is absent, which must be so exactly
    // when the flood is expected whole. The failure message is cut to 1000 characters to keep
    // megabytes out of the log.
    EXPECT_EQ(outcome.run.out.find("bytes of output left out here") == std::string::npos, whole)
        << outcome.run.out.substr(0, 1000);
  };
}

// The range excludes `to`: pass_names(0, 10) gives pass_000 to pass_009, the ten names that
// contain "pass_00".
std::vector<std::string> pass_names(int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i < to; ++i) {
    char name[24];  // room for any int, so that no compiler warns of truncation
    std::snprintf(name, sizeof name, "pass_%03d", i);
    names.emplace_back(name);
  }
  return names;
}

// Merges both lists into a set, the form ran_exactly takes.
std::set<std::string> with(std::vector<std::string> names, std::vector<std::string> more = {}) {
  names.insert(names.end(), more.begin(), more.end());
  return {names.begin(), names.end()};
}

// One run to try and what must come of it. `status` holds for each mode listed unless
// isolated_status is given, as for a case calling _exit(0): the run ends with 0 in-process but
// with 101 when isolated.
struct Row {
  std::string label;
  Suite suite;
  std::vector<std::string> args;
  Environment environment;  ///< values may hold "{dir}", the run's own folder
  std::vector<Mode> modes;
  int status;
  Expectation expect;
  std::optional<int> isolated_status = std::nullopt;  ///< when isolation changes it
};

void check(const Row& row) {
  for (const Mode& mode : row.modes) {
    SCOPED_TRACE(row.label + ", " + mode.label);
    // A new folder for each mode, so a file left by the in-process run cannot satisfy or upset the
    // checks of the isolated one.
    const Folder folder;
    Environment environment = placed(row.environment, folder);
    // insert does not replace an existing entry, so a variable set by the row wins over the same
    // one from the mode.
    environment.insert(mode.environment.begin(), mode.environment.end());
    const Finished run = run_suite(row.suite, row.args, environment);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, mode.isolated ? row.isolated_status.value_or(row.status) : row.status)
        << run.out << run.err;
    // Must be called inside the loop: the expectations look at files in `folder`, which is removed
    // at the end of this round.
    row.expect({run, folder, mode});
  }
}

const std::vector<std::string> one_thread{"--test-threads", "1"};

// Each variable does what Bazel asks of it; a runner that ignores the variable fails
// every row.
TEST(BazelEnvironment, EachVariableTakesEffect) {
  // The parent folder is missing as well, so creating a file below it fails with "No such file or
  // directory", the text the rows expect.
  const std::string no_such_folder = "/nonexistent/testrun-bazel";
  const Row rows[] = {
      // XML_OUTPUT_FILE
      {"a JUnit file of every case, beside the console",
       Suite::Fixture,
       {"--test-threads", "4"},
       {{"XML_OUTPUT_FILE", "{dir}/test.xml"}},
       both_modes,
       101,
       [](const Outcome& outcome) {
         expect_junit_file_matches_console(outcome);
         // 105 + 7 + 3 = 115 cases: the hundred named pass_ and the fifteen listed in the sharded
         // test below.
         EXPECT_NE(outcome.run.out.find("test result: FAILED. 105 passed; 7 failed; 3 ignored;"),
                   std::string::npos);
         // The same three numbers are expected from the JUnit file: passed, failed, ignored.
         testrun_tests::expect_report_counts("junit", outcome.folder / "test.xml", "105 7 3\n");
       }},
      {"a JUnit file in a folder that does not exist",
       Suite::Fixture,
       {"pass_000"},
       {{"XML_OUTPUT_FILE", no_such_folder + "/test.xml"}},
       both_modes,
       101,
       refused_with("error: cannot write the JUnit file '" + no_such_folder +
                    "/test.xml' (XML_OUTPUT_FILE): No such file or directory\n")},
      {"a JUnit file that is a folder",
       Suite::Fixture,
       {"pass_000"},
       {{"XML_OUTPUT_FILE", "{dir}"}},
       {in_process},
       101,
       [](const Outcome& outcome) {
         // The message contains the folder's path, which is not known while the table is built.
         // The expectation is therefore made during the check and applied at once.
         refused_with("error: cannot write the JUnit file '" + outcome.folder.path() +
                      "' (XML_OUTPUT_FILE): Is a directory\n")(outcome);
       }},
      {"an empty JUnit file name",
       Suite::Fixture,
       {"pass_000"},
       {{"XML_OUTPUT_FILE", ""}},
       {in_process},
       101,
       refused_with(
           "error: cannot write the JUnit file '' (XML_OUTPUT_FILE): No such file or directory\n")},

      // TESTBRIDGE_TEST_ONLY
      {"a filter of one name",
       Suite::Fixture,
       {},
       {{"TESTBRIDGE_TEST_ONLY", "pass_00"}},
       both_modes,
       0,
       ran_exactly(with(pass_names(0, 10)))},
      {"names separated by colons, of which some fail",
       Suite::Fixture,
       {},
       {{"TESTBRIDGE_TEST_ONLY", "fail_first:pass_001:throw_int"}},
       both_modes,
       101,
       ran_exactly({"fail_first", "pass_001", "throw_int"})},
      {"names to leave out after a dash",
       Suite::Fixture,
       {},
       {{"TESTBRIDGE_TEST_ONLY", "pass_00:-pass_001:pass_002"}},
       both_modes,
       0,
       ran_exactly(with(pass_names(0, 1), pass_names(3, 10)))},
      {"a dash first leaves out and keeps the rest",
       Suite::Fixture,
       {"pass_01"},
       {{"TESTBRIDGE_TEST_ONLY", "-pass_011"}},
       {in_process},
       0,
       ran_exactly(with(pass_names(10, 11), pass_names(12, 20)))},
      {"the command line's filters and the variable's both apply",
       Suite::Fixture,
       {"pass_0", "--skip", "pass_003"},
       {{"TESTBRIDGE_TEST_ONLY", "pass_00"}},
       {in_process},
       0,
       ran_exactly(with(pass_names(0, 3), pass_names(4, 10)))},
      {"--exact applies to the variable's names",
       Suite::Fixture,
       {"--exact"},
       {{"TESTBRIDGE_TEST_ONLY", "pass_005:pass_00"}},
       both_modes,
       0,
       ran_exactly({"pass_005"})},

      {"a listing lists what the filter keeps",
       Suite::Fixture,
       {"--list", "-q"},
       {{"TESTBRIDGE_TEST_ONLY", "throw_"}},
       {in_process},
       0,
       [](const Outcome& outcome) {
         // The quiet listing has no count at its end, so the two names are the entire output.
         EXPECT_EQ(outcome.run.out, "throw_int: test\nthrow_runtime_error: test\n");
       }},
      {"a filter that matches nothing runs nothing and passes",
       Suite::Fixture,
       {},
       {{"TESTBRIDGE_TEST_ONLY", "no_such_case"}},
       {in_process},
       0,
       ran_exactly({})},

      // TESTBRIDGE_TEST_RUNNER_FAIL_FAST
      {"fail-fast: no case starts after the first failure",
       Suite::Fixture,
       {"--test-threads", "1", "fail_", "pass_00"},
       {{"TESTBRIDGE_TEST_RUNNER_FAIL_FAST", "1"}},
       both_modes,
       101,
       [](const Outcome& outcome) {
         // The filters select twelve cases, fail_first being the first. One thread is essential
         // here: with more, another case could already be running when fail_first fails.
         ran_exactly({"fail_first"})(outcome);
         EXPECT_NE(outcome.run.out.find("test result: FAILED. 0 passed; 1 failed;"),
                   std::string::npos)
             << outcome.run.out;
       }},
      {"fail-fast set to something else",
       Suite::Fixture,
       {"pass_000"},
       {{"TESTBRIDGE_TEST_RUNNER_FAIL_FAST", "yes"}},
       {in_process},
       101,
       stops_with_notice("TESTBRIDGE_TEST_RUNNER_FAIL_FAST is `yes`, should be 0 or 1")},
      {"fail-fast set to nothing",
       Suite::Fixture,
       {"pass_000"},
       {{"TESTBRIDGE_TEST_RUNNER_FAIL_FAST", ""}},
       {in_process},
       101,
       stops_with_notice("TESTBRIDGE_TEST_RUNNER_FAIL_FAST is ``, should be 0 or 1")},

      // TEST_PREMATURE_EXIT_FILE
      {"the premature exit file stands while cases run, and goes after a pass",
       Suite::Hostile,
       {"--exact", "a_quiet", "premature_exit_file_stands"},
       {{"TEST_PREMATURE_EXIT_FILE", "{dir}/premature"}},
       both_modes,
       0,
       all_of(
           {ran_exactly({"a_quiet", "premature_exit_file_stands"}), premature_exit_file(false)})},
      {"a copy of the runner forked by a case leaves it alone",
       Suite::Hostile,
       {"--exact", "--test-threads", "1", "fork_child_returns", "premature_exit_file_stands"},
       {{"TEST_PREMATURE_EXIT_FILE", "{dir}/premature"}},
       both_modes,
       0,
       all_of({outcomes_are({{"fork_child_returns", "ok"}, {"premature_exit_file_stands", "ok"}}),
               premature_exit_file(false)})},
      {"and after a failure",
       Suite::Hostile,
       {"--exact", "helper_thread_fails", "premature_exit_file_stands"},
       {{"TEST_PREMATURE_EXIT_FILE", "{dir}/premature"}},
       both_modes,
       101,
       all_of(
           {outcomes_are({{"helper_thread_fails", "FAILED"}, {"premature_exit_file_stands", "ok"}}),
            premature_exit_file(false)})},
      {"a case's _exit(0) leaves it behind in-process; isolated, the case fails and it goes",
       Suite::Hostile,
       {"--exact", "--test-threads", "1", "a_quiet", "underscore_exit_zero", "z_quiet"},
       {{"TEST_PREMATURE_EXIT_FILE", "{dir}/premature"}},
       both_modes,
       0,
       [](const Outcome& outcome) { premature_exit_file(!outcome.mode.isolated)(outcome); },
       101},
      {"exit() leaves it behind too",
       Suite::Hostile,
       {"--exact", "exit_zero"},
       {{"TEST_PREMATURE_EXIT_FILE", "{dir}/premature"}},
       {in_process},
       101,
       premature_exit_file(true)},
      {"a premature exit file that cannot be made",
       Suite::Fixture,
       {"pass_000"},
       {{"TEST_PREMATURE_EXIT_FILE", no_such_folder + "/premature"}},
       both_modes,
       101,
       refused_with("error: cannot write the premature exit file '" + no_such_folder +
                    "/premature' (TEST_PREMATURE_EXIT_FILE): No such file or directory\n")},

      // TEST_TMPDIR
      {"output spills to TEST_TMPDIR, made when missing, ahead of TMPDIR",
       Suite::Hostile,
       {"--exact", "flood_then_fail"},
       {{"TEST_TMPDIR", "{dir}/own/tmp"}, {"TMPDIR", "/etc/passwd/x"}},
       both_modes,
       101,
       all_of({flood_shown_whole(true),
               [](const Outcome& outcome) {
                 // Two levels are missing when the run starts, so the runner has to create both.
                 // TMPDIR points below a regular file and cannot be used, so a flood shown whole
                 // proves that TEST_TMPDIR was preferred.
                 EXPECT_TRUE(std::filesystem::is_directory(outcome.folder / "own/tmp"));
               }})},
      {"a TEST_TMPDIR that cannot be a folder",
       Suite::Fixture,
       {"pass_000"},
       {{"TEST_TMPDIR", "/etc/passwd/x"}},
       both_modes,
       101,
       refused_with("error: cannot use the temporary directory '/etc/passwd/x' (TEST_TMPDIR): "
                    "Not a directory\n")},
  };
  for (const Row& row : rows) check(row);
}

// What the variables leave as it was: each row holds without them too.
TEST(BazelEnvironment, WhatTheyLeaveAlone) {
  const Row rows[] = {
      {"an empty filter filters nothing",
       Suite::Fixture,
       {"pass_0"},
       {{"TESTBRIDGE_TEST_ONLY", ""}},
       {in_process},
       0,
       ran_exactly(with(pass_names(0, 100)))},
      {"fail-fast 0 runs every case",
       Suite::Fixture,
       {"--test-threads", "1", "fail_"},
       {{"TESTBRIDGE_TEST_RUNNER_FAIL_FAST", "0"}},
       {in_process},
       101,
       ran_exactly({"fail_first", "fail_multiline"})},
      // Bazel writes a document of its own when the test left none, which says more
      // than half of one would.
      {"a case's _exit leaves no JUnit file",
       Suite::Hostile,
       {"--exact", "--test-threads", "1", "a_quiet", "underscore_exit_zero", "z_quiet"},
       {{"XML_OUTPUT_FILE", "{dir}/test.xml"}},
       {in_process},
       0,
       [](const Outcome& outcome) { EXPECT_FALSE(exists(outcome.folder / "test.xml")); }},
      // Bazel sets the file for every run, so a passing case's 200 MB of output must not
      // cost its size in memory; the output is in Bazel's log of the console.
      {"a flood of output from a passing case stays out of the JUnit file",
       Suite::Hostile,
       {"--exact", "flood"},
       {{"XML_OUTPUT_FILE", "{dir}/test.xml"}},
       both_modes,
       0,
       [](const Outcome& outcome) {
         // The flood's case must still be listed as passed; it is its output that the size check
         // below expects to be missing.
         expect_junit_file_matches_console(outcome);
         EXPECT_LT(std::filesystem::file_size(outcome.folder / "test.xml"), 4096U);
         // A sanitizer's own memory use would swamp the bound.
         if (!testrun::sanitizer_owns_faults) {
           // 96 MiB is less than half of the 200 MB printed, so a runner that held the output in
           // memory would go over it. The figure covers the processes the runner waited for, and
           // so isolated cases too.
           EXPECT_LT(outcome.run.peak_memory_kib, 96 * 1024);
         }
       }},
      {"an empty TEST_TMPDIR leaves TMPDIR in charge",
       Suite::Hostile,
       {"--exact", "flood_then_fail"},
       {{"TEST_TMPDIR", ""}, {"TMPDIR", "/etc/passwd/x"}},
       {in_process},
       101,
       flood_shown_whole(false)},
  };
  for (const Row& row : rows) check(row);
}

// However the process ends, the JUnit file is whole and validates. When the runner's
// process ends (in-process, or a stop signal sent to the runner itself), the case that
// was running is an error naming the ending, the case after it never started, and the
// premature exit file stays; isolated, a case's ending is its own failure and the run
// ends normally.
TEST(BazelEnvironment, TheJunitFileSurvivesTheEndOfTheProcess) {
  struct Ending {
    std::string case_name;
    // Refers to one of the two modes defined at the top, which outlive the table.
    const Mode& mode;
    Environment environment;
    int status;
    // Also decides what is expected further down: a message means that the runner's own process
    // ended, an empty one that it went on and finished the run.
    std::string message;  ///< of the error; empty when the case simply failed
    bool needs_fault_handlers = false;
  };
  // The signal's number is joined with a word for the process to stop, giving HOSTILE_STOP_SIGNAL
  // a value such as "15 self" or "15 parent".
  const std::string stop = std::to_string(SIGTERM);
  // In-process, a signal shows in the status: 134 for abort and terminate, 139 for the null
  // dereference, 143 for the stop signal. A case calling exit(0) must still give 101, so that a
  // run cut short does not pass. Isolated, the first four end as an ordinary failed case, while a
  // stop signal sent to the runner ends it in either mode.
  const Ending endings[] = {
      {"abort", in_process, {}, 128 + SIGABRT, "signal 6 (Aborted)"},
      {"abort", isolated, {}, 101, ""},
      {"null_dereference", in_process, {}, 128 + SIGSEGV, "signal 11 (Segmentation fault)", true},
      {"null_dereference", isolated, {}, 101, ""},
      {"exit_zero", in_process, {}, 101, "exit(0)"},
      {"exit_zero", isolated, {}, 101, ""},
      {"terminate", in_process, {}, 128 + SIGABRT, "std::terminate"},
      {"terminate", isolated, {}, 101, ""},
      {"stopped_from_outside",
       in_process,
       {{"HOSTILE_STOP_SIGNAL", stop + " self"}},
       128 + SIGTERM,
       "signal 15 (Terminated)"},
      {"stopped_from_outside",
       isolated,
       {{"HOSTILE_STOP_SIGNAL", stop + " parent"}},
       128 + SIGTERM,
       "signal 15 (Terminated)"},
  };
  for (const Ending& ending : endings) {
    // Skipped in builds where a sanitizer handles faults itself, since the expected status and
    // message depend on the runner's own handlers.
    if (ending.needs_fault_handlers && testrun::sanitizer_owns_faults) continue;
    SCOPED_TRACE(ending.case_name + ", " + ending.mode.label);
    const Folder folder;
    Environment environment = ending.environment;
    environment.insert(ending.mode.environment.begin(), ending.mode.environment.end());
    environment["XML_OUTPUT_FILE"] = folder / "test.xml";
    environment["TEST_PREMATURE_EXIT_FILE"] = folder / "premature";
    // One thread and these names put a finished case before the one that ends the process and a
    // case not yet started after it. The document then has to tell the three situations apart.
    const Finished run = run_suite(
        Suite::Hostile, {"--exact", "--test-threads", "1", "a_quiet", ending.case_name, "z_quiet"},
        environment);
    EXPECT_EQ(run.status, ending.status) << run.out << run.err;
    const std::string path = folder / "test.xml";
    // Reported without an assertion, which would end the test and leave the remaining endings
    // untried.
    if (!exists(path)) {
      ADD_FAILURE() << "no JUnit file\n" << run.err;
      continue;
    }
    const std::string xml = file_contents(path);
    testrun_tests::expect_valid_junit(path);
    const bool runner_ended = !ending.message.empty();
    std::map<std::string, std::string> want{{"a_quiet", "ok"},
                                            {ending.case_name, runner_ended ? "error" : "FAILED"}};
    // When the runner itself ended, z_quiet did not start and must be missing from the document,
    // not listed as skipped or passed.
    if (!runner_ended) want["z_quiet"] = "ok";
    EXPECT_EQ(junit_outcomes(xml), want) << xml;
    // The file remains exactly when the runner could not finish; that is how Bazel notices a test
    // that ended early with status 0.
    EXPECT_EQ(exists(folder / "premature"), runner_ended);
    if (!runner_ended) continue;
    // For abort the whole message reads "signal 6 (Aborted) ended the process while this case was
    // running".
    EXPECT_NE(xml.find("<error type=\"crash\" message=\"" + ending.message +
                       " ended the process while this case was running\"/>"),
              std::string::npos)
        << xml;
    // The total counts a_quiet and the case that was running, and leaves out z_quiet. The ending
    // counts as an error and not as a failure.
    EXPECT_NE(xml.find(" tests=\"2\" failures=\"0\" errors=\"1\" "), std::string::npos) << xml;
  }
}

// With every variable set, as Bazel sets them for a sharded target, each shard's JUnit
// file holds one testcase per case the shard ran, failures and skips as the console
// showed them, and the shards together run the filtered selection once.
TEST(BazelEnvironment, EveryVariableTogetherInShards) {
  constexpr int shards = 3;
  // The filter leaves out the hundred passing cases, so each shard holds failures.
  const std::set<std::string> selected{
      "capture_all_streams",
      "expect_failure",
      "expect_failure_message",
      "expect_failure_unmet",
      "expect_failure_wrong_message",
      "fail_first",
      "fail_multiline",
      "ignored_case",
      "order_fast",
      "order_slow",
      "print_hostile_bytes",
      "print_invalid_utf8",
      "slow_case",
      "throw_int",
      "throw_runtime_error",
  };
  for (const Mode& mode : both_modes) {
    SCOPED_TRACE(mode.label);
    // A multiset keeps repeats: a case run by two shards would appear twice and fail the last
    // comparison, where a set would hide it.
    std::multiset<std::string> ran;
    for (int index = 0; index < shards; ++index) {
      SCOPED_TRACE("shard " + std::to_string(index));
      // Each shard writes files of the same names, so each needs a folder of its own.
      const Folder folder;
      Environment environment = mode.environment;
      environment.insert({
          {"XML_OUTPUT_FILE", folder / "test.xml"},
          {"TESTBRIDGE_TEST_ONLY", "-pass_"},
          {"TESTBRIDGE_TEST_RUNNER_FAIL_FAST", "0"},
          {"TEST_PREMATURE_EXIT_FILE", folder / "premature"},
          {"TEST_TMPDIR", folder / "tmp"},
          {"TEST_TOTAL_SHARDS", std::to_string(shards)},
          {"TEST_SHARD_INDEX", std::to_string(index)},
          {"TEST_SHARD_STATUS_FILE", folder / "shard_status"},
      });
      // No arguments are given; the selection comes from the variables alone, so the filter and
      // the sharding are tested together.
      const Finished run = run_suite(Suite::Fixture, {}, environment);
      EXPECT_EQ(run.status, 101) << run.out << run.err;
      const Outcome outcome{run, folder, mode};
      expect_junit_file_matches_console(outcome);
      const auto outcomes = console_outcomes(run.out);
      // The fifteen selected cases divided among three shards make five each. Adding a case to the
      // fixture that is not named pass_ changes this number and the list above.
      EXPECT_EQ(outcomes.size(), 5U) << run.out;
      EXPECT_NE(run.out.find("\nrunning 5 tests\n"), std::string::npos) << run.out;
      // Backs up the status check above: 101 has to come from a case that failed in this shard. It
      // also shows that the JUnit comparison has covered a failure each time.
      EXPECT_GT(std::count_if(outcomes.begin(), outcomes.end(),
                              [](const auto& entry) { return entry.second == "FAILED"; }),
                0)
          << run.out;
      for (const auto& [name, result] : outcomes) ran.insert(name);
      // Gone although the shard failed, because the runner reached its normal end.
      EXPECT_FALSE(exists(folder / "premature"));
      // A runner touches this file to tell Bazel that it supports sharding; without it Bazel would
      // assume that each shard ran the whole suite.
      EXPECT_TRUE(exists(folder / "shard_status"));
      EXPECT_TRUE(std::filesystem::is_directory(folder / "tmp"));
    }
    // Equal multisets mean that no case was left out between the shards and none ran twice.
    EXPECT_EQ(ran, (std::multiset<std::string>(selected.begin(), selected.end())));
  }
}

// Times and thread identifiers change from run to run.
std::string normalised(const std::string& text) {
  // "finished in 0.42s" becomes "finished in X.XXs", and a thread number such as (1234) in a panic
  // notice becomes (TID). Everything else is left as printed, so a real difference still shows.
  static const std::regex time(R"(finished in [0-9]+\.[0-9]{2}s)");
  static const std::regex thread(R"(' \([0-9]+\) panicked at )");
  return std::regex_replace(std::regex_replace(text, time, "finished in X.XXs"), thread,
                            "' (TID) panicked at ");
}

// The console shows the same run whether or not the file variables are set.
TEST(BazelEnvironment, TheConsoleIsTheSameWithTheFileVariables) {
  for (const Mode& mode : both_modes) {
    SCOPED_TRACE(mode.label);
    const Folder folder;
    Environment environment = mode.environment;
    // The plain run comes before the variables are added, and both use one thread, since with more
    // the order of the lines could differ for reasons of timing.
    const Finished plain = run_suite(Suite::Fixture, one_thread, environment);
    environment.insert({{"XML_OUTPUT_FILE", folder / "test.xml"},
                        {"TEST_PREMATURE_EXIT_FILE", folder / "premature"},
                        {"TEST_TMPDIR", folder / "tmp"}});
    const Finished under_bazel = run_suite(Suite::Fixture, one_thread, environment);
    EXPECT_EQ(under_bazel.status, plain.status);
    EXPECT_EQ(normalised(under_bazel.out), normalised(plain.out));
    EXPECT_EQ(normalised(under_bazel.err), normalised(plain.err));
    // Shows that the second run did act on the variables; if it had ignored them, the comparisons
    // above would hold without proving anything.
    EXPECT_TRUE(exists(folder / "test.xml"));
  }
}

}  // namespace

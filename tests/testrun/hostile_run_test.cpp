// The hostile suite run as a separate process, in-process and isolated: what survives
// a case that exits, crashes, forks, floods or hangs, and how the run ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/subprocess.hpp"
#include "testrun/support/sanitizer_build.hpp"

namespace {

using test_support::Finished;
using testrun::sanitizer_owns_faults;

using Environment = std::map<std::string, std::optional<std::string>>;

const Environment in_process{};
const Environment isolated{{"TESTRUN_ISOLATE", "1"}};

Finished hostile(std::vector<std::string> args, const Environment& environment) {
  args.insert(args.begin(), TESTRUN_HOSTILE_PATH);
  test_support::Launch launch;
  launch.argv = std::move(args);
  launch.environment = environment;
  launch.time_limit = std::chrono::seconds(120);
  return test_support::run_process(launch);
}

// The same run by a user who cannot write to `/`. Root writes anywhere, which hides
// where a temporary file really goes, so root hands the run to `nobody`, with a copy of
// the suite where that user can read it.
Finished hostile_without_root(std::vector<std::string> args, const Environment& environment) {
  if (::geteuid() != 0) return hostile(std::move(args), environment);
  const std::filesystem::path copy = std::filesystem::path(::testing::TempDir()) /
                                     ("testrun_hostile_" + std::to_string(::getpid()));
  std::filesystem::copy_file(TESTRUN_HOSTILE_PATH, copy,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(
      copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                std::filesystem::perms::others_exec);
  test_support::Launch launch;
  launch.argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                 copy.string()};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.environment = environment;
  launch.time_limit = std::chrono::seconds(120);
  const Finished run = test_support::run_process(launch);
  std::filesystem::remove(copy);
  return run;
}

// The quiet cases stand first and last in the registry, so with one thread one has
// finished before the hostile case starts and one has not started yet.
std::vector<std::string> next_to_quiet(const std::string& name) {
  return {"--exact", "--test-threads", "1", "a_quiet", name, "z_quiet"};
}

struct Row {
  std::string label;
  std::string case_name;
  Environment environment;
  int status;
  std::vector<std::string> stdout_has;
  std::vector<std::string> stderr_has;
  bool needs_fault_handlers = false;
};

void check(const Row& row) {
  SCOPED_TRACE(row.label);
  if (row.needs_fault_handlers && sanitizer_owns_faults) {
    std::printf("row skipped, the sanitizer owns the fault signals in this build: %s\n",
                row.label.c_str());
    return;
  }
  const Finished run = hostile(next_to_quiet(row.case_name), row.environment);
  EXPECT_EQ(run.status, row.status) << run.out << run.err;
  EXPECT_FALSE(run.timed_out);
  for (const std::string& text : row.stdout_has)
    EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n--- in ---\n" << run.out;
  for (const std::string& text : row.stderr_has)
    EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n--- in ---\n" << run.err;
}

const std::string first_quiet_passed = "\nrunning 3 tests\ntest a_quiet ... ok\n";

std::string running_report(const std::string& reason, const std::string& name,
                           const std::string& output) {
  return "\nerror: " + reason + " ended the process while these cases were running:\n    " + name +
         "\n---- " + name + " output so far ----\n" + output;
}

// In-process, a case that ends the process still cannot end it with status 0 or
// unnamed: the report names it and shows its output, and the result known before it
// is on the console.
TEST(HostileInProcess, ACaseThatEndsTheProcessIsNamedWithItsOutput) {
  const std::vector<Row> rows{
      {"exit(0)",
       "exit_zero",
       in_process,
       101,
       {first_quiet_passed + "test exit_zero ... "},
       {running_report("exit(0)", "exit_zero", "before exit\n")}},
      {"null dereference",
       "null_dereference",
       in_process,
       128 + 11,
       {first_quiet_passed},
       {running_report("signal 11 (Segmentation fault)", "null_dereference", "before the crash\n")},
       true},
      {"stack overflow",
       "stack_overflow",
       in_process,
       128 + 11,
       {first_quiet_passed},
       {running_report("signal 11 (Segmentation fault)", "stack_overflow",
                       "before the overflow\n")},
       true},
      {"SIGBUS",
       "sigbus",
       in_process,
       128 + 7,
       {first_quiet_passed},
       {"\nerror: signal 7 (Bus error) ended the process while these cases were running:\n    "
        "sigbus\n"},
       true},
      {"abort()",
       "abort",
       in_process,
       128 + 6,
       {first_quiet_passed},
       {running_report("signal 6 (Aborted)", "abort", "before abort\n")}},
      {"assert",
       "assert",
       in_process,
       128 + 6,
       {first_quiet_passed},
       {running_report("signal 6 (Aborted)", "assert", "before the assertion\n"),
        "Assertion `answer == 42' failed."}},
      {"std::terminate",
       "terminate",
       in_process,
       128 + 6,
       {first_quiet_passed},
       {running_report("std::terminate (what(): the reason for terminate)", "terminate",
                       "before terminate\n")}},
      {"failing check on a thread no case started",
       "stray_thread_fails",
       in_process,
       101,
       {first_quiet_passed},
       {"\nerror: a failing check on thread '",
        "), which no case started through testrun::HelperThread, at "
        "tests/testrun/hostile_suite.cpp:",
        " (a check on a thread of its own) ended the process while these "
        "cases were running:\n    stray_thread_fails\n"}},
  };
  for (const Row& row : rows) check(row);
}

const std::string quiet_ones_passed =
    "test result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; ";

// Isolated, the same cases fail on their own and the run goes on to its summary.
TEST(HostileIsolated, ACaseThatEndsItsProcessFailsAndTheRunGoesOn) {
  Environment timeout = isolated;
  timeout["TESTRUN_TIMEOUT"] = "1";
  const std::vector<Row> rows{
      {"exit(0)",
       "exit_zero",
       isolated,
       101,
       {"---- exit_zero stdout ----\nbefore exit\n\nthe case's process exited with status 0 before "
        "the case "
        "finished\n",
        quiet_ones_passed},
       {}},
      {"_exit(0)",
       "underscore_exit_zero",
       isolated,
       101,
       {"---- underscore_exit_zero stdout ----\n\nthe case's process exited with status 0 before "
        "the case "
        "finished\n",
        quiet_ones_passed},
       {}},
      {"null dereference",
       "null_dereference",
       isolated,
       101,
       {"test null_dereference ... FAILED\n",
        "---- null_dereference stdout ----\nbefore the crash\n\nthe case's process was ended by "
        "signal 11 "
        "(Segmentation fault)\n",
        quiet_ones_passed},
       {},
       true},
      {"stack overflow",
       "stack_overflow",
       isolated,
       101,
       {"test stack_overflow ... FAILED\n",
        "---- stack_overflow stdout ----\nbefore the overflow\n\nthe case's process was ended by "
        "signal 11 (Segmentation fault)\n",
        quiet_ones_passed},
       {},
       true},
      {"abort()",
       "abort",
       isolated,
       101,
       {"---- abort stdout ----\nbefore abort\n\nthe case's process was ended by signal 6 "
        "(Aborted)\n",
        quiet_ones_passed},
       {}},
      {"assert",
       "assert",
       isolated,
       101,
       {"---- assert stdout ----\nbefore the assertion\n", "Assertion `answer == 42' failed.",
        "\nthe case's process was ended by signal 6 (Aborted)\n", quiet_ones_passed},
       {}},
      {"std::terminate",
       "terminate",
       isolated,
       101,
       {"---- terminate stdout ----\nbefore terminate\n\nstd::terminate (what(): the reason for "
        "terminate)\n\n"
        "the case's process was ended by signal 6 (Aborted)\n",
        quiet_ones_passed},
       {}},
      {"failing check on a thread no case started",
       "stray_thread_fails",
       isolated,
       101,
       {"(a check on a thread of its own)\n\nthe case's process exited with status 101 before the "
        "case "
        "finished\n",
        quiet_ones_passed},
       {}},
      {"hang under a timeout",
       "hang",
       timeout,
       101,
       {"test hang ... FAILED\n",
        "---- hang stdout ----\n\nthe case timed out after 1 s; its process was killed\n",
        quiet_ones_passed},
       {}},
  };
  for (const Row& row : rows) check(row);
}

// A failing check on a helper thread fails the case that started it, in both modes,
// with the helper's output after the case's and the notice naming the case.
TEST(HostileBothModes, AFailingHelperThreadFailsItsCase) {
  for (const Environment& environment : {in_process, isolated}) {
    const Finished run = hostile(next_to_quiet("helper_thread_fails"), environment);
    SCOPED_TRACE(environment.empty() ? "in-process" : "isolated");
    EXPECT_EQ(run.status, 101) << run.err;
    EXPECT_NE(run.out.find("test helper_thread_fails ... FAILED\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(
                  "---- helper_thread_fails stdout ----\nthe case's own line\nthe helper's line\n\n"
                  "thread 'helper_thread_fails' ("),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("the helper's check failed\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(quiet_ones_passed), std::string::npos) << run.out;
  }
}

// Of two helpers that fail one after the other, the first one's check is the case's
// failure, with its message and position, in the formats that carry them apart.
TEST(HostileBothModes, OfTwoFailingHelpersTheFirstIsTheFailure) {
  struct Format {
    std::string name;
    std::vector<std::string> failure_has;
  };
  const Format formats[] = {
      {"json",
       {R"("message":"the first helper's check failed","position":{"file":)"
        R"("tests/testrun/hostile_suite.cpp","line":1001,"column":5}})"}},
      {"junit",
       {R"(<failure type="failure" message="the first helper&apos;s check failed">)",
        "tests/testrun/hostile_suite.cpp:1001:5:\nthe first helper&apos;s check failed\n"}},
  };
  for (Environment environment : {in_process, isolated}) {
    SCOPED_TRACE(environment.empty() ? "in-process" : "isolated");
    environment["TESTRUN_UNSTABLE"] = "1";
    for (const Format& format : formats) {
      SCOPED_TRACE(format.name);
      const Finished run = hostile(
          {"-Zunstable-options", "--format", format.name, "--exact", "helper_threads_fail_twice"},
          environment);
      EXPECT_EQ(run.status, 101) << run.err;
      for (const std::string& text : format.failure_has)
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n--- in ---\n" << run.out;
    }
  }
}

// Forks whose children come back into the runner, helpers that pass, and programs
// started from cases, several at once: all pass, and nothing hangs.
TEST(HostileBothModes, WellBehavedTroublemakersPass) {
  const std::vector<std::string> args{"--exact",
                                      "--test-threads",
                                      "4",
                                      "fork_child_fails",
                                      "fork_child_returns",
                                      "helper_thread_passes",
                                      "sigpipe_default_for_programs",
                                      "a_quiet",
                                      "z_quiet"};
  for (const Environment& environment : {in_process, isolated}) {
    SCOPED_TRACE(environment.empty() ? "in-process" : "isolated");
    // A hang shows up only now and then, so the forks get several tries.
    for (int attempt = 0; attempt < 10; ++attempt) {
      const Finished run = hostile(args, environment);
      ASSERT_FALSE(run.timed_out) << run.out << run.err;
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      ASSERT_NE(run.out.find("test result: ok. 6 passed; 0 failed;"), std::string::npos) << run.out;
    }
  }
}

// A case writing about 200 MB must not cost its size in memory, in either mode.
TEST(HostileBothModes, AFloodOfOutputKeepsMemoryBounded) {
  if (sanitizer_owns_faults) GTEST_SKIP() << "a sanitizer's own memory use would swamp the bound";
  constexpr long bound_kib = 96 * 1024;
  for (const Environment& environment : {in_process, isolated}) {
    SCOPED_TRACE(environment.empty() ? "in-process" : "isolated");
    const Finished run = hostile({"--exact", "flood"}, environment);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("test result: ok. 1 passed;"), std::string::npos) << run.out;
    EXPECT_LT(run.peak_memory_kib, bound_kib);
    std::printf("peak memory of the flood (%s): %ld KiB\n",
                environment.empty() ? "in-process" : "isolated", run.peak_memory_kib);
  }
}

// Output past the memory limit is shown whole when the case fails: from a temporary
// file in $TMPDIR, or in /tmp when that is empty. Where no file can be made, the first
// and last 4 MiB are shown around a line that counts every byte left out between them.
TEST(HostileBothModes, AFailingFloodIsShownWhole) {
  std::string flood;  // 12288 lines of 1024 bytes
  char number[32];
  for (int i = 0; i < 12 * 1024; ++i) {
    std::snprintf(number, sizeof number, "%05d ", i);
    flood += number + std::string(1017, '0') + "\n";
  }
  constexpr std::size_t half_limit = std::size_t{4} << 20;
  const std::string block = "---- flood_then_fail stdout ----\n";
  const std::string notice = "\nthread 'flood_then_fail' (";
  const std::regex gap_line(
      R"(^\n\[\.\.\. ([0-9]+) bytes of output left out here: there was no room for them in )"
      R"(memory and no temporary file could be made \.\.\.\]\n)");
  struct Place {
    std::optional<std::string> tmpdir;
    bool whole;
  };
  // A path below a regular file cannot be a directory for anyone.
  const Place places[] = {{std::nullopt, true}, {"", true}, {"/etc/passwd/x", false}};
  for (const Place& place : places) {
    for (Environment environment : {in_process, isolated}) {
      SCOPED_TRACE((environment.empty() ? "in-process, TMPDIR " : "isolated, TMPDIR ") +
                   place.tmpdir.value_or("unset"));
      environment["TMPDIR"] = place.tmpdir;
      const Finished run = hostile_without_root({"--exact", "flood_then_fail"}, environment);
      EXPECT_EQ(run.status, 101) << run.err;
      EXPECT_NE(run.out.find("failed after a flood\n"), std::string::npos);
      if (place.whole) {
        EXPECT_NE(run.out.find(block + flood + notice), std::string::npos)
            << run.out.substr(0, 2000);
        continue;
      }
      // The last 4 MiB end with the failure notice, whose length varies with the
      // thread's number, so the count is checked against what the tail kept.
      const std::size_t head_at = run.out.find(block + flood.substr(0, half_limit));
      ASSERT_NE(head_at, std::string::npos) << run.out.substr(0, 2000);
      const std::string rest = run.out.substr(head_at + block.size() + half_limit);
      const std::string after_head = rest.substr(0, 512);
      std::smatch gap;
      ASSERT_TRUE(std::regex_search(after_head, gap, gap_line)) << after_head;
      const std::size_t tail_at = static_cast<std::size_t>(gap.length(0));
      const std::size_t notice_at = rest.find(notice, tail_at);
      ASSERT_NE(notice_at, std::string::npos);
      const std::size_t kept = notice_at - tail_at;
      EXPECT_EQ(std::stoull(gap[1]) + kept, flood.size() - half_limit);
      EXPECT_TRUE(flood.ends_with(rest.substr(tail_at, kept)));
    }
  }
}

// The largest "at most N together" that the crowd's members printed.
int crowd_peak(const std::string& out) {
  int peak = 0;
  constexpr std::string_view prefix = "at most ";
  for (const std::string& line : test_support::lines_of(out)) {
    if (line.starts_with(prefix)) peak = std::max(peak, std::atoi(line.c_str() + prefix.size()));
  }
  return peak;
}

// With too little address space for every case's thread stack, cases wait for a
// running one to end instead of failing; only a case that has nothing to wait for
// fails, saying it never ran. The limits are swept because where threads run out
// depends on the build.
TEST(HostileThreads, ACaseWithoutAThreadWaitsForOneAndFailsOnlyIfItNeverRan) {
  if (sanitizer_owns_faults)
    GTEST_SKIP() << "a sanitizer reserves far more address space than the sweep covers";
  constexpr int crowd = 12;
  bool some_waited = false;
  for (long limit_mib = 4; limit_mib <= 160; limit_mib += 4) {
    test_support::Launch launch;
    launch.program = "/usr/bin/prlimit";
    launch.time_limit = std::chrono::seconds(60);
    launch.argv = {"prlimit",
                   "--as=" + std::to_string(limit_mib << 20),
                   "--",
                   TESTRUN_HOSTILE_PATH,
                   "--test-threads",
                   std::to_string(crowd),
                   "--show-output",
                   "crowd_"};
    const Finished run = test_support::run_process(launch);
    SCOPED_TRACE(std::to_string(limit_mib) + " MiB\n" + run.out + run.err);
    if (run.out.find("\nrunning ") == std::string::npos)
      continue;  // too little to load the program
    // Too little memory for the runner itself ends the run, never with status 0.
    if (run.out.find("test result: ") == std::string::npos) {
      EXPECT_NE(run.status, 0);
      EXPECT_FALSE(run.timed_out);
      continue;
    }
    // Memory may run out inside a case too, which then fails in its own way; what
    // the runner owes is that a case that got no thread says it never ran.
    for (const std::string& line : test_support::lines_of(run.out)) {
      if (line.starts_with("error: could not start a thread for this case: ")) {
        EXPECT_TRUE(line.ends_with("; the case never ran")) << line;
      }
    }
    if (run.status != 0) continue;
    if (crowd_peak(run.out) < crowd) some_waited = true;
    if (crowd_peak(run.out) == crowd)
      break;  // every thread started at once; more room changes nothing
  }
  EXPECT_TRUE(some_waited) << "no limit made a case wait for a thread";
}

TEST(HostileIsolated, ForceRunInProcessOverridesIsolation) {
  Environment environment = isolated;
  environment["TESTRUN_UNSTABLE"] = "1";
  std::vector<std::string> args = next_to_quiet("exit_zero");
  args.insert(args.end(), {"-Z", "unstable-options", "--force-run-in-process"});
  const Finished run = hostile(args, environment);
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.err.find(running_report("exit(0)", "exit_zero", "before exit\n")),
            std::string::npos)
      << run.err;
}

TEST(HostileIsolated, BadSettingsStopTheRunWithANotice) {
  struct Bad {
    Environment environment;
    std::string message;
  };
  const std::vector<Bad> rows{
      {{{"TESTRUN_ISOLATE", "yes"}}, "TESTRUN_ISOLATE is `yes`, should be 0 or 1\n"},
      {{{"TESTRUN_ISOLATE", "1"}, {"TESTRUN_TIMEOUT", "0"}},
       "TESTRUN_TIMEOUT is `0`, should be a positive integer (seconds)\n"},
      {{{"TESTRUN_ISOLATE", "1"}, {"TESTRUN_TIMEOUT", "1.5"}},
       "TESTRUN_TIMEOUT is `1.5`, should be a positive integer (seconds)\n"},
      {{{"TESTRUN_TIMEOUT", "\x1b[2J"}},
       "TESTRUN_TIMEOUT is `\\x1b[2J`, should be a positive integer (seconds)\n"},
  };
  for (const Bad& row : rows) {
    const Finished run = hostile({"a_quiet"}, row.environment);
    SCOPED_TRACE(row.message);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("thread 'main' ("), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
  }
}

TEST(HostileHelp, ControlCharactersOfTheProgramNameAreEscaped) {
  test_support::Launch launch;
  launch.argv = {"suite\x1b[31m\tname", "--help"};
  launch.program = TESTRUN_HOSTILE_PATH;
  const Finished run = test_support::run_process(launch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(test_support::lines_of(run.out).at(0),
            "Usage: suite\\x1b[31m\\tname [OPTIONS] [FILTERS...]");
}

}  // namespace

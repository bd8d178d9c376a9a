// The hostile suite run as a separate process, in-process and isolated: what survives
// a case that exits, crashes, forks, floods or hangs, what becomes of the processes a
// case starts, a runner told to stop, and how the run ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "report_tools.hpp"
#include "support/subprocess.hpp"
#include "testrun/host/sanitizer_build.hpp"
#include "testrun/isolation/launcher.hpp"
#include "testrun/session/run_session.hpp"

namespace testrun = corvane::testrun;

namespace {

using test_support::file_contents;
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
  bool needs_the_suites_allocator = false;
};

// The hostile suite replaces operator new where the build lets it (see the suite).
#if defined(__clang__)
constexpr bool suite_has_its_allocator = !testrun::sanitizer_owns_faults;
#else
constexpr bool suite_has_its_allocator = true;
#endif

void check(const Row& row) {
  SCOPED_TRACE(row.label);
  if (row.needs_fault_handlers && sanitizer_owns_faults) {
    std::printf("row skipped, the sanitizer owns the fault signals in this build: %s\n",
                row.label.c_str());
    return;
  }
  if (row.needs_the_suites_allocator && !suite_has_its_allocator) {
    std::printf("row skipped, the sanitizer's allocator cannot be replaced in this build: %s\n",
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
      {"memory exhausted for good",
       "memory_runs_out",
       in_process,
       128 + 6,
       {first_quiet_passed},
       {running_report("std::terminate (what(): std::bad_alloc)", "memory_runs_out",
                       "before memory ran out\n")},
       false,
       true},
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
                                      "helpers_in_a_vector",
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
      ASSERT_NE(run.out.find("test result: ok. 7 passed; 0 failed;"), std::string::npos) << run.out;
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

// The runner's peak memory, as /usr/bin/time takes it from wait4, over a run of the
// hostile suite; 0 when it could not be read.
long peak_kib_of(const std::vector<std::string>& args, const Environment& environment,
                 Finished& run) {
  const testrun_tests::TemporaryFile peak("peak_kib", "");
  test_support::Launch launch;
  launch.argv = {"/usr/bin/time", "-f", "%M", "-o", peak.path(), TESTRUN_HOSTILE_PATH};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.environment = environment;
  launch.time_limit = std::chrono::seconds(120);
  run = test_support::run_process(launch);
  // The figure is the file's last line, after a line on the status when it is not 0.
  std::ifstream said(peak.path());
  std::string last_line;
  for (std::string line; std::getline(said, line);) last_line = line;
  return std::atol(last_line.c_str());
}

// A case that starts and joins 20,000 helpers one after another passes, and the runner
// keeps nothing of each: its peak memory stays small.
TEST(HostileBothModes, HelpersOneAfterAnotherKeepMemoryBounded) {
  if (sanitizer_owns_faults) GTEST_SKIP() << "a sanitizer's own memory use would swamp the bound";
  if (::access("/usr/bin/time", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/time to measure with";
  constexpr long bound_kib = 32 * 1024;
  for (const Environment& environment : {in_process, isolated}) {
    const std::string mode = environment.empty() ? "in-process" : "isolated";
    SCOPED_TRACE(mode);
    Finished run;
    const long peak_kib = peak_kib_of({"--exact", "helpers_one_after_another"}, environment, run);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(test_support::occurrences(run.out, "test result: ok. 1 passed;"), 1u) << run.out;
    EXPECT_GT(peak_kib, 0);
    EXPECT_LT(peak_kib, bound_kib);
    std::printf("peak memory, 20,000 helpers, %s: %ld KiB\n", mode.c_str(), peak_kib);
  }
}

// Where the 100 MiB of flood_100_mib_then_fail begin in `out`, each line ended by
// `line_end` (escaped or not); npos unless every line follows in order.
std::size_t find_whole_flood(const std::string& out, std::string_view line_end) {
  const std::string fill(1016, 'y');
  char number[16];
  const auto line = [&](int i) {
    std::snprintf(number, sizeof number, "%07d ", i);
    return number + fill + std::string(line_end);
  };
  const std::size_t first = out.find(line(0));
  std::size_t at = first;
  for (int i = 0; at != std::string::npos && i < 100 * 1024; ++i) {
    const std::string expected = line(i);
    at = out.compare(at, expected.size(), expected) == 0 ? at + expected.size() : std::string::npos;
  }
  return at == std::string::npos ? at : first;
}

// A failing case's 100 MiB is shown whole in every format, read back from its file a
// piece at a time: the runner's peak memory stays far below the output's size. The
// peak is the runner's own, taken by /usr/bin/time from wait4: a process this test
// spawns directly would start its count from this test's memory.
TEST(HostileBothModes, AFailing100MibFloodIsShownWholeInBoundedMemory) {
  if (sanitizer_owns_faults) GTEST_SKIP() << "a sanitizer's own memory use would swamp the bound";
  if (::access("/usr/bin/time", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/time to measure with";
  constexpr long bound_kib = 64 * 1024;
  for (const std::string format : {"pretty", "terse", "json", "junit"}) {
    for (Environment environment : {in_process, isolated}) {
      const std::string mode = environment.empty() ? "in-process" : "isolated";
      SCOPED_TRACE(format + ", " + mode);
      // The machine formats are on the development channel.
      environment["TESTRUN_UNSTABLE"] = "1";
      Finished run;
      const long peak_kib = peak_kib_of(
          {"-Zunstable-options", "--exact", "flood_100_mib_then_fail", "--format", format},
          environment, run);
      EXPECT_EQ(run.status, 101) << run.err;
      EXPECT_NE(find_whole_flood(run.out, format == "json" ? "\\n" : "\n"), std::string::npos)
          << run.out.substr(0, 2000);
      EXPECT_GT(peak_kib, 0);
      EXPECT_LT(peak_kib, bound_kib);
      std::printf("peak memory, %s, %s: %ld KiB\n", format.c_str(), mode.c_str(), peak_kib);
    }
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

// The block a crash report shows for a case's output, in-process.
std::string output_block(const std::string& name, const std::string& output,
                         const std::string& whose = "") {
  return "\n---- " + name + " output so far" + whose + " ----\n" + output + "\n";
}

// Both threads fault at once, and the second must not end the process in the middle
// of the first one's report: every run shows both names and both outputs whole. A torn
// report shows up only now and then, so the run is repeated.
TEST(HostileInProcess, TwoCasesCrashingAtOnceGetOneWholeReport) {
  if (sanitizer_owns_faults) GTEST_SKIP() << "the sanitizer owns the fault signals in this build";
  const auto mebibyte_of = [](char letter) {
    std::string text;
    for (int i = 0; i < 1024; ++i) text += std::string(1023, letter) + "\n";
    return text;
  };
  const std::string names =
      "ended the process while these cases were running:\n    crash_together_a\n    "
      "crash_together_b\n";
  const std::string names_swapped =
      "ended the process while these cases were running:\n    crash_together_b\n    "
      "crash_together_a\n";
  const std::string output_a = output_block("crash_together_a", mebibyte_of('a'));
  const std::string output_b = output_block("crash_together_b", mebibyte_of('b'));
  for (int attempt = 0; attempt < 20; ++attempt) {
    SCOPED_TRACE("run " + std::to_string(attempt));
    const Finished run =
        hostile({"--test-threads", "2", "crash_together_a", "crash_together_b"}, in_process);
    ASSERT_EQ(run.status, 128 + 11) << run.err.substr(0, 2000);
    ASSERT_NE(run.err.find("\nerror: signal 11 (Segmentation fault) "), std::string::npos)
        << run.err.substr(0, 2000);
    ASSERT_TRUE(run.err.find(names) != std::string::npos ||
                run.err.find(names_swapped) != std::string::npos)
        << run.err.substr(0, 2000);
    ASSERT_NE(run.err.find(output_a), std::string::npos) << run.err.size() << " bytes";
    ASSERT_NE(run.err.find(output_b), std::string::npos) << run.err.size() << " bytes";
  }
}

// What a helper thread wrote before a crash belongs to its case's report, in both
// modes: in-process under a heading of its own, isolated in the case's block.
TEST(HostileBothModes, AHelperThreadsOutputIsInTheCrashReport) {
  const std::vector<Row> rows{
      {"in-process",
       "helper_thread_crashes",
       in_process,
       128 + 6,
       {first_quiet_passed},
       {running_report("signal 6 (Aborted)", "helper_thread_crashes", "the case's own line\n") +
        "\n" +
        output_block("helper_thread_crashes", "the helper's line\n", " (helper thread)")
            .substr(1)}},
      {"isolated",
       "helper_thread_crashes",
       isolated,
       101,
       {"---- helper_thread_crashes stdout ----\nthe case's own line\nthe helper's line\n\nthe "
        "case's process was ended by signal 6 (Aborted)\n",
        quiet_ones_passed},
       {}},
  };
  for (const Row& row : rows) check(row);
}

// With two cases running, each helper's line is under its own case's helper block, once:
// two cases whose helpers both printed when one of them aborted, and a case whose
// helper crashes after a quick case beside it ended (named once, the helper's line
// not shown as the case's own).
TEST(HostileInProcess, EachHelperBlockHoldsItsOwnHelpersLinesOnce) {
  struct Row {
    std::string label;
    std::vector<std::string> cases;
    std::vector<std::string> once;  // in standard error
    std::vector<std::string> lines;
  };
  const std::string late = "helper_crashes_after_a_quick_case";
  const std::vector<Row> rows{
      {"two helpers, one aborts",
       {"helper_prints_then_aborts", "helper_prints_then_waits"},
       {output_block("helper_prints_then_aborts", "the aborting helper's line\n",
                     " (helper thread)"),
        output_block("helper_prints_then_waits", "the waiting helper's line\n", " (helper thread)"),
        "\n    helper_prints_then_aborts\n", "\n    helper_prints_then_waits\n"},
       {"the aborting helper's line\n", "the waiting helper's line\n"}},
      {"a helper crashes after a quick case ended",
       {"a_quiet", late},
       {running_report("signal 6 (Aborted)", late, "the late case's own line\n") + "\n" +
            output_block(late, "the late helper's line\n", " (helper thread)").substr(1),
        "\n    " + late + "\n"},
       {"the late helper's line\n", "the late case's own line\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<std::string> args{"--exact", "--test-threads", "2"};
    args.insert(args.end(), row.cases.begin(), row.cases.end());
    const Finished run = hostile(args, in_process);
    EXPECT_EQ(run.status, 128 + SIGABRT) << run.out << run.err;
    for (const std::string& text : row.once)
      EXPECT_EQ(test_support::occurrences(run.err, text), 1u) << text << "\n--- in ---\n"
                                                              << run.err;
    for (const std::string& line : row.lines) {
      EXPECT_EQ(test_support::occurrences(run.err, line), 1u) << line << run.err;
      EXPECT_EQ(run.out.find(line), std::string::npos) << line << run.out;
    }
  }
}

// A helper thread kept past its case (in a static) is waited for before the case is
// reported, in both modes: its late failure is its case's, with what it wrote, and one
// that was never joined fails its case for that. Never status 0, never a crash.
TEST(HostileBothModes, AHelperThreadCannotOutliveItsCase) {
  const std::string kept_block =
      "---- helper_kept_past_its_case stdout ----\nthe case's own line\nthe helper's line, "
      "after its case returned\n";
  const std::string unjoined_message =
      "the case returned without joining 1 testrun::HelperThread; the runner waited for its "
      "work to end. Join every helper thread before the case returns\n";
  std::vector<Row> rows;
  for (const Environment* environment : {&in_process, &isolated}) {
    const std::string mode = environment->empty() ? "in-process" : "isolated";
    rows.push_back({"a kept helper fails late, " + mode,
                    "helper_kept_past_its_case",
                    *environment,
                    101,
                    {"test helper_kept_past_its_case ... FAILED\n", kept_block,
                     "the kept helper's check failed\n", quiet_ones_passed},
                    {}});
    rows.push_back({"a helper left unjoined, " + mode,
                    "helper_left_unjoined",
                    *environment,
                    101,
                    {"test helper_left_unjoined ... FAILED\n",
                     "---- helper_left_unjoined stdout ----\nthe unjoined helper's line\n",
                     unjoined_message, quiet_ones_passed},
                    {}});
  }
  for (const Row& row : rows) check(row);
}

// Two cases running at once that each return without joining a helper, the helper of
// one finishing while the other's still runs: each case is woken for its own, so the
// run ends, with both failed, every time.
TEST(HostileBothModes, TwoCasesWaitingForTheirHelpersBothEnd) {
  for (const Environment& environment : {in_process, isolated}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      SCOPED_TRACE((environment.empty() ? "in-process, run " : "isolated, run ") +
                   std::to_string(attempt));
      test_support::Launch launch;
      launch.argv = {TESTRUN_HOSTILE_PATH,
                     "--exact",
                     "--test-threads",
                     "2",
                     "helper_unjoined_finishes_first",
                     "helper_unjoined_finishes_last"};
      launch.environment = environment;
      launch.time_limit = std::chrono::seconds(20);
      const Finished run = test_support::run_process(launch);
      ASSERT_FALSE(run.timed_out) << run.out << run.err;
      EXPECT_EQ(run.status, 101) << run.out << run.err;
      for (const std::string name :
           {"helper_unjoined_finishes_first", "helper_unjoined_finishes_last"})
        EXPECT_EQ(test_support::occurrences(run.out, "test " + name + " ... FAILED\n"), 1u)
            << run.out;
      EXPECT_EQ(test_support::occurrences(run.out, "test result: FAILED. 0 passed; 2 failed;"), 1u)
          << run.out;
    }
  }
}

// A helper one case left in a static, which printed, and a later case that takes it
// back and fails: the line is shown once, in the first case's block.
TEST(HostileBothModes, ALeftHelpersLineIsShownOnceInItsOwnCasesBlock) {
  for (const Environment& environment : {in_process, isolated}) {
    SCOPED_TRACE(environment.empty() ? "in-process" : "isolated");
    const Finished run = hostile(
        {"--exact", "--test-threads", "1", "helper_static_left", "helper_static_taken_back"},
        environment);
    EXPECT_EQ(run.status, 101) << run.out << run.err;
    EXPECT_EQ(test_support::occurrences(run.out + run.err, "the left helper's line"), 1u)
        << run.out << run.err;
    EXPECT_EQ(test_support::occurrences(
                  run.out, "---- helper_static_left stdout ----\nthe left helper's line\n"),
              1u)
        << run.out;
    EXPECT_EQ(test_support::occurrences(run.out, "test result: FAILED. 0 passed; 2 failed;"), 1u)
        << run.out;
  }
}

// A helper thread's stack is as deep as its case's and an overflow on it is reported
// like one on the case's own thread: the case named, with what it and the helper wrote.
// A sanitizer that owns the fault signals reports the overflow itself and ends the
// process before the runner's handler could run: in-process nothing names the case
// then, while isolated the case still fails alone, its block holding the sanitizer's
// report in place of the line saying which signal ended the process.
TEST(HostileBothModes, AStackOverflowOnAHelperThreadIsReportedWithItsCase) {
  const std::string isolated_block =
      "---- helper_stack_overflow stdout ----\nthe case's own line\nbefore the helper's "
      "overflow\n";
  const std::vector<Row> rows{
      {"in-process",
       "helper_stack_overflow",
       in_process,
       128 + 11,
       {first_quiet_passed},
       {running_report("signal 11 (Segmentation fault)", "helper_stack_overflow",
                       "the case's own line\n") +
        "\n" +
        output_block("helper_stack_overflow", "before the helper's overflow\n", " (helper thread)")
            .substr(1)},
       true},
      {"isolated",
       "helper_stack_overflow",
       isolated,
       101,
       {"test helper_stack_overflow ... FAILED\n",
        sanitizer_owns_faults
            ? isolated_block
            : isolated_block + "\nthe case's process was ended by signal 11 (Segmentation fault)\n",
        quiet_ones_passed},
       {}},
  };
  for (const Row& row : rows) check(row);
}

const char* signal_name(int number) { return ::sigdescr_np(number); }

// A runner told to stop by SIGINT, SIGTERM or SIGHUP (sent to its process alone, as
// `kill` does) says which cases were running, with their output so far, and ends the
// way the signal ends a process.
TEST(HostileInProcess, AStopSignalIsReportedWithTheRunningCases) {
  std::vector<Row> rows;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string reason =
        "signal " + std::to_string(number) + " (" + signal_name(number) + ")";
    rows.push_back({signal_name(number),
                    "stopped_from_outside",
                    {{"HOSTILE_STOP_SIGNAL", std::to_string(number) + " self"}},
                    128 + number,
                    {first_quiet_passed},
                    {running_report(reason, "stopped_from_outside", "before the stop\n")}});
  }
  for (const Row& row : rows) check(row);
}

// A stop while a case is still writing an output that went past memory: the report
// reads the file and the buffer the case is filling, and shows the lines written so
// far whole and in order. Under ThreadSanitizer nothing of it is a race.
TEST(HostileInProcess, AStopReportReadsAnOutputStillBeingWritten) {
  const Finished run = hostile(
      {"--exact", "--test-threads", "2", "flood_until_stopped", "stops_the_runner_mid_flood"},
      in_process);
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err.substr(0, 2000);
  EXPECT_NE(run.err.find("\nerror: signal 15 (Terminated) ended the process while these cases "
                         "were running:\n"),
            std::string::npos)
      << run.err.substr(0, 2000);
  EXPECT_EQ(run.err.find("ThreadSanitizer"), std::string::npos) << run.err.substr(0, 4000);
  const std::string heading = "---- flood_until_stopped output so far ----\n";
  std::size_t at = run.err.find(heading);
  ASSERT_NE(at, std::string::npos) << run.err.substr(0, 2000);
  at += heading.size();
  const std::string fill(1000, 'w');
  char number[32];
  long lines = 0;
  for (;; ++lines) {
    std::snprintf(number, sizeof number, "%08ld ", lines);
    const std::string line = number + fill + "\n";
    if (run.err.compare(at, line.size(), line) != 0) break;
    at += line.size();
  }
  // What follows the last whole line is at most the start of the next one.
  EXPECT_GE(lines, 10 * 1024);
  std::snprintf(number, sizeof number, "%08ld ", lines);
  const std::string next = number + fill;
  const std::size_t end = run.err.find('\n', at);
  ASSERT_NE(end, std::string::npos);
  EXPECT_TRUE(next.starts_with(run.err.substr(at, end - at))) << run.err.substr(at, 200);
}

// A stop signal that was ignored when the run began (`nohup`, `trap '' HUP`) stays
// ignored: the case that sends it passes, and the run ends as if it had never come.
TEST(HostileBothModes, AStopSignalIgnoredWhenTheRunBeganStaysIgnored) {
  for (const auto& [mode, target] : {std::pair{in_process, "self"}, {isolated, "parent"}}) {
    SCOPED_TRACE(mode.empty() ? "in-process" : "isolated");
    test_support::Launch launch;
    launch.program = "/bin/sh";
    launch.argv = {"sh", "-c", "trap '' HUP; exec \"$0\" \"$@\"", TESTRUN_HOSTILE_PATH};
    const std::vector<std::string> args = next_to_quiet("stopped_from_outside");
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.environment = mode;
    launch.environment["HOSTILE_STOP_SIGNAL"] = std::to_string(SIGHUP) + " " + target + " returns";
    launch.time_limit = std::chrono::seconds(120);
    const Finished run = test_support::run_process(launch);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(first_quiet_passed + "test stopped_from_outside ... ok\n"
                                                "test z_quiet ... ok\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// What /proc says of a process: its name, state, parent and group; nullopt once it is
// gone.
struct ProcessFacts {
  std::string name;
  char state = '?';
  pid_t parent = 0;
  pid_t group = 0;
};

std::optional<ProcessFacts> facts_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  const std::size_t open = line.find('(');
  const std::size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  ProcessFacts facts;
  facts.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  rest >> facts.state >> facts.parent >> facts.group;
  return facts;
}

// Whether `pid`, the process of an isolated case `case_pid` or one that it started, is
// over: gone, or a zombie that is no longer the case's. A zombie still the case's means
// the case's process lives on; an orphaned one waits for the process that adopts
// orphans to reap it, which a busy machine can put off for seconds.
bool over(pid_t pid, pid_t case_pid) {
  const std::optional<ProcessFacts> facts = facts_of(pid);
  return !facts || (facts->state == 'Z' && facts->parent != case_pid);
}

// Isolated, the runner ends each running case's process group before it goes: the
// case's process and what it started do not outlive the run.
TEST(HostileIsolated, AStopSignalEndsTheRunningCasesProcesses) {
  const testrun_tests::TemporaryFile pid_file("sleeper.pid", "");
  Environment environment = isolated;
  environment["HOSTILE_STOP_SIGNAL"] = std::to_string(SIGTERM) + " parent";
  environment["HOSTILE_PID_FILE"] = pid_file.path();
  const Finished run = hostile(next_to_quiet("stopped_from_outside"), environment);
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.out << run.err;
  EXPECT_NE(run.out.find(first_quiet_passed), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("\nerror: signal 15 (Terminated) ended the process while these cases "
                         "were running:\n    stopped_from_outside\n"),
            std::string::npos)
      << run.err;
  pid_t sleeper = 0;
  pid_t case_pid = 0;
  std::ifstream(pid_file.path()) >> sleeper >> case_pid;
  ASSERT_GT(sleeper, 0) << "the case did not start its process";
  ASSERT_GT(case_pid, 0);
  // A SIGKILL takes effect when the kernel gets to its process, so they get a while.
  for (int attempt = 0; attempt < 200 && !(over(sleeper, case_pid) && over(case_pid, case_pid));
       ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (const auto& [pid, what] : {std::pair{sleeper, "the process the case started"},
                                  std::pair{case_pid, "the case's own process"}}) {
    const std::optional<ProcessFacts> facts = facts_of(pid);
    if (!facts || over(pid, case_pid)) continue;
    ADD_FAILURE() << what << ", " << pid << ", outlived the run: state " << facts->state
                  << ", parent " << facts->parent;
    ::kill(pid, SIGKILL);
  }
}

// After an in-process crash or stop, standard output still holds a JUnit document: the
// case that finished as it finished, the one that was running as an error naming the
// signal, the one that never started nowhere; it reads back and validates.
TEST(HostileInProcess, AJunitDocumentSurvivesTheEndOfTheProcess) {
  struct Ending {
    std::string case_name;
    Environment environment;
    int status;
    std::string message;
  };
  const std::vector<Ending> rows{
      {"abort", {}, 128 + 6, "signal 6 (Aborted)"},
      {"exit_zero", {}, 101, "exit(0)"},
      {"stopped_from_outside",
       {{"HOSTILE_STOP_SIGNAL", std::to_string(SIGTERM) + " self"}},
       128 + SIGTERM,
       "signal 15 (Terminated)"},
  };
  for (const Ending& row : rows) {
    SCOPED_TRACE(row.case_name);
    Environment environment = row.environment;
    environment["TESTRUN_UNSTABLE"] = "1";
    std::vector<std::string> args = next_to_quiet(row.case_name);
    args.insert(args.begin(), {"-Zunstable-options", "--format", "junit"});
    const Finished run = hostile(args, environment);
    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_TRUE(run.out.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites "))
        << run.out;
    EXPECT_NE(run.out.find(" tests=\"2\" failures=\"0\" errors=\"1\" "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("<testcase classname=\"testrun_hostile\" name=\"a_quiet\" time=\""),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("<testcase classname=\"testrun_hostile\" name=\"" + row.case_name +
                           "\">\n      <error type=\"crash\" message=\"" + row.message +
                           " ended the process while this case was running\"/>\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("z_quiet"), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("</testsuite>\n</testsuites>\n")) << run.out;

    const testrun_tests::TemporaryFile report("crash.xml", run.out);
    testrun_tests::expect_report_counts("junit", report.path(), "1 0 0\n");
    testrun_tests::expect_valid_junit(report.path());
  }
}

// A folder of the test's own, and what a run leaves in it.
class Folder {
 public:
  Folder() {
    static int count = 0;
    path_ = ::testing::TempDir() + "testrun_hostile_files_" + std::to_string(::getpid()) + "_" +
            std::to_string(count++);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_ + "/elsewhere");
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  /// The names in the folder (and in `elsewhere/`, as `elsewhere/NAME`), sorted.
  std::string names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
      found.push_back(entry.path().lexically_relative(path_).string());
    std::sort(found.begin(), found.end());
    std::string text;
    for (const std::string& name : found) text += name + " ";
    return text;
  }

 private:
  std::string path_;
};

bool whole_junit_document(const std::string& path) {
  const std::string text = file_contents(path);
  return text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites ") &&
         text.ends_with("</testsuite>\n</testsuites>\n");
}

// The JUnit file and the premature exit file say how the run ended, wherever a case
// moved the working folder, through a link, over a document an earlier run left, and
// when a case removed the premature exit file or ran the suite again.
TEST(HostileBothModes, TheBuildSystemsFilesSayHowTheRunEnded) {
  struct Row {
    std::string label;
    std::vector<std::string> cases;
    Environment environment;  // "{dir}" stands for the folder
    bool in_process_only;
    std::function<void(const Folder&)> prepare;
    int status;
    std::function<void(const Folder&, const Finished&)> check;
  };
  const auto nothing = [](const Folder&) {};
  const auto passed = [](const std::string& summary) {
    return [summary](const Folder&, const Finished& run) {
      EXPECT_EQ(test_support::occurrences(run.out, summary), 1u) << run.out;
      EXPECT_EQ(run.err.find("cannot"), std::string::npos) << run.err;
    };
  };
  const std::string two_passed = "test result: ok. 2 passed; 0 failed;";
  // The premature exit file is gone after the run, and nothing else is left beside it.
  const auto two_passed_no_file_left = [&](const Folder& folder, const Finished& run) {
    passed(two_passed)(folder, run);
    EXPECT_EQ(folder.names(), "elsewhere ");
  };
  const std::vector<Row> rows{
      {"relative paths and a case that changes the working folder",
       {"a_quiet", "changes_working_folder"},
       {{"XML_OUTPUT_FILE", "report.xml"},
        {"TEST_PREMATURE_EXIT_FILE", "premature"},
        {"HOSTILE_WORK_FOLDER", "{dir}/elsewhere"}},
       false,
       nothing,
       0,
       [&](const Folder& folder, const Finished& run) {
         passed(two_passed)(folder, run);
         EXPECT_TRUE(whole_junit_document(folder / "report.xml"));
         EXPECT_EQ(folder.names(), "elsewhere report.xml ");
       }},
      {"a link at XML_OUTPUT_FILE",
       {"a_quiet"},
       {{"XML_OUTPUT_FILE", "{dir}/link.xml"}},
       false,
       [](const Folder& folder) {
         std::filesystem::create_symlink("elsewhere/target.xml", folder / "link.xml");
       },
       0,
       [](const Folder& folder, const Finished&) {
         EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.xml"));
         EXPECT_TRUE(whole_junit_document(folder / "elsewhere/target.xml"));
         EXPECT_EQ(folder.names(), "elsewhere elsewhere/target.xml link.xml ");
       }},
      {"an earlier run's document, then the runner killed outright",
       {"a_quiet", "killed_after_output"},
       {{"XML_OUTPUT_FILE", "{dir}/test.xml"}},
       true,
       [](const Folder& folder) {
         std::ofstream(folder / "test.xml")
             << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites "
                "tests=\"1\">\n<testsuite>\n</testsuite>\n</testsuites>\n";
       },
       128 + SIGKILL,
       [](const Folder& folder, const Finished&) {
         EXPECT_FALSE(std::filesystem::exists(folder / "test.xml"));
         EXPECT_EQ(folder.names(), "elsewhere test.xml.incomplete ");
       }},
      {"a case removes the premature exit file",
       {"a_quiet", "removes_premature_exit_file"},
       {{"TEST_PREMATURE_EXIT_FILE", "{dir}/premature"}},
       false,
       nothing,
       0,
       two_passed_no_file_left},
      {"a case runs the suite again with the same environment",
       {"a_quiet", "runs_the_suite_again"},
       {{"TEST_PREMATURE_EXIT_FILE", "{dir}/premature"}},
       false,
       nothing,
       0,
       two_passed_no_file_left},
  };
  for (const Row& row : rows) {
    for (const Environment& mode : {in_process, isolated}) {
      if (row.in_process_only && !mode.empty()) continue;
      SCOPED_TRACE(row.label + (mode.empty() ? ", in-process" : ", isolated"));
      const Folder folder;
      row.prepare(folder);
      Environment environment = mode;
      for (auto [name, value] : row.environment) {
        if (value && value->starts_with("{dir}")) value = folder.path() + value->substr(5);
        environment[name] = value;
      }
      test_support::Launch launch;
      // Started in the folder, where the relative paths point.
      launch.argv = {"/usr/bin/env",   "-C", folder.path(), TESTRUN_HOSTILE_PATH, "--exact",
                     "--test-threads", "1"};
      launch.argv.insert(launch.argv.end(), row.cases.begin(), row.cases.end());
      launch.environment = environment;
      launch.time_limit = std::chrono::seconds(60);
      const Finished run = test_support::run_process(launch);
      EXPECT_EQ(run.status, row.status) << run.out << run.err;
      row.check(folder, run);
    }
  }
}

// The runner reads TMPDIR once, before the first case: a case that changes it changes
// nothing of the runner's, so a later case's output still spills to a file and is
// shown whole (no file would leave a "bytes of output left out" line instead).
TEST(HostileInProcess, ACaseChangingTmpdirChangesNotWhereOutputSpills) {
  const Finished run =
      hostile({"--exact", "--test-threads", "1", "changes_tmpdir", "flood_then_fail"}, in_process);
  EXPECT_EQ(run.status, 101) << run.err;
  EXPECT_NE(run.out.find("failed after a flood\n"), std::string::npos) << run.out.substr(0, 2000);
  EXPECT_EQ(run.out.find("bytes of output left out here"), std::string::npos)
      << run.out.substr(0, 2000);
  EXPECT_NE(run.out.find("test result: FAILED. 1 passed; 1 failed;"), std::string::npos);
}

// A case that changes the environment while another one's output spills past memory
// (again and again, through helper threads) does not take the runner down, as nothing
// of the runner's reads the environment while cases run. Reading it did crash now and
// then, so the run is repeated.
TEST(HostileInProcess, ACaseChangingTheEnvironmentLeavesSpillsAlone) {
  if (sanitizer_owns_faults)
    GTEST_SKIP() << "the fault this hunts is the sanitizer's to report, and its allocator "
                    "makes the churn cost minutes";
  Environment environment = in_process;
  // No file can be made there, so the spills cost no disk.
  environment["TMPDIR"] = "/nonexistent/testrun-spill";
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE("run " + std::to_string(attempt));
    const Finished run = hostile(
        {"--exact", "--test-threads", "2", "environment_churn", "spill_while_environment_churns"},
        environment);
    ASSERT_EQ(run.status, 0) << run.out << run.err.substr(0, 2000);
    ASSERT_NE(run.out.find("test result: ok. 2 passed;"), std::string::npos) << run.out;
  }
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

// --- What a case's processes leave behind ---------------------------------------------

// The pids printed as "WHAT pid N" in `text`.
std::vector<pid_t> pids_said(const std::string& text, const std::string& what) {
  std::vector<pid_t> pids;
  const std::string prefix = what + " pid ";
  for (const std::string& line : test_support::lines_of(text)) {
    const std::size_t at = line.find(prefix);
    if (at != std::string::npos) pids.push_back(std::atoi(line.c_str() + at + prefix.size()));
  }
  return pids;
}

// A process of the hostile suite's that has not ended: one it forked, or a sleep a
// shell of its started. A pid taken meanwhile by anything else does not count.
bool still_running(pid_t pid) {
  const auto facts = facts_of(pid);
  return facts && facts->state != 'Z' &&
         (facts->name == "sleep" || facts->name == "sh" ||
          std::string_view("testrun_hostile").starts_with(facts->name));
}

// The processes still running in group `group`.
std::vector<pid_t> running_in_group(pid_t group) {
  std::vector<pid_t> members;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::atoi(name.c_str());
    if (const auto facts = facts_of(pid); facts && facts->group == group && still_running(pid))
      members.push_back(pid);
  }
  return members;
}

// Every process a run's cases said they started ("helper pid N") has ended, and so has
// every process in the group of each case's own process ("case pid N"). A SIGKILL
// takes effect when the kernel gets to its process, so they get a while for it; what
// is still there then fails the test and is ended, so that no test leaves one behind.
void expect_nothing_left(const Finished& run) {
  const std::string said = run.out + run.err;
  const std::vector<pid_t> helpers = pids_said(said, "helper");
  const std::vector<pid_t> cases = pids_said(said, "case");
  std::vector<pid_t> left;
  for (int attempt = 0; attempt < 100; ++attempt) {
    left.clear();
    for (const pid_t helper : helpers)
      if (still_running(helper)) left.push_back(helper);
    for (const pid_t group : cases) {
      const std::vector<pid_t> members = running_in_group(group);
      left.insert(left.end(), members.begin(), members.end());
    }
    if (left.empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (const pid_t pid : left) {
    ADD_FAILURE() << "process " << pid << " outlived the run";
    if (still_running(pid)) ::kill(pid, SIGKILL);
  }
}

// Whatever a case starts ends with the case: a helper that holds the case's answer
// channel or its standard streams neither delays the case's result nor the end of the
// run, a timeout ends what the case waits for, and a case ended by a timeout or a
// signal shows all it wrote before its ending line, captured or not.
// A child the suite's main started before the run is the suite's: the runner neither
// ends nor reaps it, in either mode, nor when it kills an isolated case for its time.
TEST(HostileBothModes, AChildMainStartedBeforeTheRunIsLeftToMain) {
  Environment timeout = isolated;
  timeout["TESTRUN_TIMEOUT"] = "1";
  const std::vector<std::pair<std::string, std::pair<Environment, std::vector<std::string>>>> rows{
      {"in-process", {in_process, {"--exact", "a_quiet"}}},
      {"isolated", {isolated, {"--exact", "a_quiet"}}},
      {"isolated, a case killed for its time", {timeout, {"--exact", "a_quiet", "hang"}}},
  };
  for (const auto& [label, run_of] : rows) {
    SCOPED_TRACE(label);
    Environment environment = run_of.first;
    environment["HOSTILE_CHILD_BEFORE_RUN"] = "1";
    const Finished run = hostile(run_of.second, environment);
    EXPECT_EQ(run.status, run_of.second.size() == 2 ? 0 : 101) << run.out << run.err;
    EXPECT_EQ(test_support::occurrences(run.err, "main's child: exit status 7\n"), 1u) << run.err;
    EXPECT_EQ(test_support::occurrences(run.err, "main's child:"), 1u) << run.err;
  }
}

TEST(HostileIsolated, NothingACaseStartedOutlivesIt) {
  struct Case {
    std::string label;
    std::vector<std::string> args;
    std::optional<std::string> timeout;
    int status;
    std::vector<std::string> stdout_has;
    std::vector<std::string> stderr_has;
  };
  const std::string timed_out = "\n\nthe case timed out after 1 s; its process was killed\n";
  const std::string killed = "\n\nthe case's process was ended by signal 9 (Killed)\n";
  const std::vector<Case> rows{
      {"a forked helper holds the answer's pipe",
       {"--show-output", "leaves_a_forked_helper"},
       "20",
       0,
       {"test leaves_a_forked_helper ... ok\n", "\nhelper pid "},
       {}},
      {"a background program holds standard output",
       {"--show-output", "leaves_a_background_program"},
       std::nullopt,
       0,
       {"test leaves_a_background_program ... ok\n", "\nhelper pid "},
       {}},
      {"a background program holds standard output, without capture",
       {"--no-capture", "leaves_a_background_program"},
       std::nullopt,
       0,
       {"\nhelper pid ", "test result: ok. 1 passed;"},
       {}},
      {"a timeout ends the program the case waits for",
       {"hang_in_a_program"},
       "1",
       101,
       {"---- hang_in_a_program stdout ----\ncase pid ", "\nbefore the hang\nhelper pid ",
        timed_out},
       {}},
      {"a timeout ends the program the case waits for, without capture",
       {"--no-capture", "hang_in_a_program"},
       "1",
       101,
       {"\nbefore the hang\nhelper pid "},
       {timed_out.substr(1)}},
      {"SIGKILL",
       {"killed_after_output"},
       std::nullopt,
       101,
       {"---- killed_after_output stdout ----\nbefore the kill\n" + killed.substr(1)},
       {}},
      {"SIGKILL, without capture",
       {"--no-capture", "killed_after_output"},
       std::nullopt,
       101,
       {"before the kill\n"},
       {killed.substr(1)}},
  };
  for (const Case& row : rows) {
    SCOPED_TRACE(row.label);
    Environment environment = isolated;
    if (row.timeout) environment["TESTRUN_TIMEOUT"] = *row.timeout;
    test_support::Launch launch;
    launch.argv = {TESTRUN_HOSTILE_PATH, "--exact"};
    launch.argv.insert(launch.argv.end(), row.args.begin(), row.args.end());
    launch.environment = environment;
    // Far under the helpers' 60 s: a run that waits for them is cut off and fails.
    launch.time_limit = std::chrono::seconds(30);
    const Finished run = test_support::run_process(launch);
    EXPECT_FALSE(run.timed_out) << run.out << run.err;
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    for (const std::string& text : row.stdout_has)
      EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n--- in ---\n" << run.out;
    for (const std::string& text : row.stderr_has)
      EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n--- in ---\n" << run.err;
    expect_nothing_left(run);
  }
}

// Processes a case starts in a session or a group of their own, or as a daemon whose
// parent is gone, end with the case, in both modes; when the case's process itself is
// killed (a timeout), they come back to the runner and end with the run.
TEST(HostileBothModes, ProcessesThatLeaveTheCasesGroupDoNotOutliveTheRun) {
  struct Case {
    std::string label;
    std::string case_name;
    Environment environment;
    int status;
  };
  Environment timed = isolated;
  timed["TESTRUN_TIMEOUT"] = "1";
  const std::vector<Case> rows{
      {"in-process", "leaves_its_process_group", in_process, 0},
      {"isolated", "leaves_its_process_group", isolated, 0},
      {"isolated, the case's process killed by its timeout", "leaves_its_process_group_then_hangs",
       timed, 101},
  };
  for (const Case& row : rows) {
    SCOPED_TRACE(row.label);
    const Finished run = hostile({"--exact", "--show-output", row.case_name}, row.environment);
    EXPECT_FALSE(run.timed_out) << run.out << run.err;
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    // A session, a group and a daemon.
    EXPECT_EQ(pids_said(run.out, "helper").size(), 3U) << run.out;
    expect_nothing_left(run);
  }
}

// What a case's process leaves outside its group (a session, a group, a daemon), and
// what comes back to the runner when that process is killed by its timeout, ends with
// that case, whether it passed or was killed: a case run after it finds none of it
// running.
TEST(HostileIsolated, WhatAKilledCaseLeftEndsWithIt) {
  struct Row {
    std::string case_name;
    int status;
    std::string summary;
  };
  const Row rows[] = {
      {"leaves_its_process_group_then_hangs", 101, "test result: FAILED. 1 passed; 1 failed;"},
      {"leaves_its_process_group", 0, "test result: ok. 2 passed; 0 failed;"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.case_name);
    const testrun_tests::TemporaryFile pid_file("orphans.pid", "");
    Environment environment = isolated;
    environment["TESTRUN_TIMEOUT"] = "1";
    environment["HOSTILE_PID_FILE"] = pid_file.path();
    const Finished run = hostile(
        {"--exact", "--test-threads", "1", "--show-output", row.case_name, "orphans_are_gone"},
        environment);
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    EXPECT_EQ(test_support::occurrences(run.out, "test orphans_are_gone ... ok\n"), 1u) << run.out;
    EXPECT_EQ(test_support::occurrences(run.out, row.summary), 1u) << run.out;
    expect_nothing_left(run);
  }
}

// True once `pid` ended (gone, or a zombie its new parent has not reaped), within a
// bound that only a process left running reaches.
bool ends_soon(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    const std::optional<ProcessFacts> facts = facts_of(pid);
    if (!facts || facts->state == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A runner killed with SIGKILL runs no code at its end, yet the isolated case's process
// it was running ends with it, and so does what that process started in its group.
TEST(HostileIsolated, ACasesProcessEndsWhenItsRunnerIsKilled) {
  const testrun_tests::TemporaryFile pid_file("case.pid", "");
  Environment environment = isolated;
  environment["HOSTILE_PID_FILE"] = pid_file.path();
  const Finished run = hostile({"--exact", "kills_the_runner"}, environment);
  EXPECT_EQ(run.status, 128 + SIGKILL) << run.out << run.err;
  pid_t case_process = 0;
  pid_t sleeper = 0;
  std::ifstream(pid_file.path()) >> case_process >> sleeper;
  ASSERT_GT(case_process, 0) << run.out << run.err;
  ASSERT_GT(sleeper, 0) << run.out << run.err;
  EXPECT_TRUE(ends_soon(case_process)) << "the case's process outlived its runner";
  EXPECT_TRUE(ends_soon(sleeper)) << "a process in the case's group outlived its runner";
  for (const pid_t pid : {case_process, sleeper}) {
    if (const auto facts = facts_of(pid); facts && facts->state != 'Z') ::kill(pid, SIGKILL);
  }
}

// The case's process gets standard streams of its own: making its standard output
// non-blocking leaves the runner's as it was.
TEST(HostileIsolated, ACaseCannotChangeTheRunnersStandardOutput) {
  const Finished run = hostile({"--exact", "makes_stdout_nonblocking", "a_quiet"}, isolated);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("test result: ok. 2 passed;"), std::string::npos) << run.out;
}

// A report of the runner's own end names the isolated cases that were running, with
// what each wrote so far; the case's output holds its process id, so what follows the
// id is looked for apart.
TEST(HostileIsolated, TheRunnersCrashReportNamesTheRunningCasesWithTheirOutput) {
  const Finished run = hostile({"--exact", "aborts_the_runner"}, isolated);
  EXPECT_EQ(run.status, 128 + SIGABRT) << run.out << run.err;
  for (const std::string& text :
       {running_report("signal 6 (Aborted)", "aborts_the_runner", "case pid "),
        std::string("\nwaiting for the runner's end\n")}) {
    EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n--- in ---\n" << run.err;
  }
  expect_nothing_left(run);
}

// While a case's process runs, its group is in the table of running groups, from which
// a runner told to stop ends them all; once the case is over, it is out of the table.
TEST(HostileIsolated, ARunningCasesGroupCanBeEndedFromTheTable) {
  const testrun::SessionHold hold(false);
  testrun::RunSession* const session = hold.get();
  ASSERT_NE(session, nullptr);
  session->groups.prepare(1);
  // The timeout only bounds a failing test: a group missing from the table is not ended.
  const testrun::CaseProcessLauncher launcher({.timeout = std::chrono::seconds(30)},
                                              "testrun_hostile", TESTRUN_HOSTILE_PATH);
  testrun::CaseDescriptor descriptor;
  descriptor.name = "hang_in_a_program";
  descriptor.source_path = "tests/testrun/hostile_suite.cpp";
  auto ran = std::async(std::launch::async, [&] {
    return launcher.run(descriptor, {.capture = true, .keep_passed_output = true, .spill = {}});
  });
  while (ran.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    session->groups.end_all();
  const auto outcome = ran.get();
  ASSERT_TRUE(std::holds_alternative<testrun::CaseFinished>(outcome));
  const testrun::CaseFinished& result = std::get<testrun::CaseFinished>(outcome);
  EXPECT_EQ(result.outcome, testrun::CaseOutcome::Failed);
  const std::string output = result.output.text();
  EXPECT_NE(output.find("the case's process was ended by signal 9 (Killed)\n"), std::string::npos)
      << output;
  Finished said;
  said.out = output;
  expect_nothing_left(said);
  // The one place is free again; the group noted to show it exists nowhere.
  constexpr pid_t no_such_group = pid_t{1} << 30;
  EXPECT_TRUE(session->groups.note(no_such_group));
  session->groups.forget(no_such_group);
}

// --- A limit on processes ------------------------------------------------------------

// A run of the hostile suite under a limit of `processes` processes and threads, for a
// user of its own: the limit does not hold for root, so a test run as root gives the
// suite a user id that no other process has. Nullopt when that cannot be done here.
std::optional<Finished> under_process_limit(int processes, std::vector<std::string> args,
                                            const Environment& environment) {
  test_support::Launch launch;
  launch.environment = environment;
  launch.time_limit = std::chrono::seconds(60);
  launch.argv = {"prlimit", "--nproc=" + std::to_string(processes), "--", TESTRUN_HOSTILE_PATH};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.program = "/usr/bin/prlimit";
  if (::geteuid() == 0) {
    constexpr const char* setpriv = "/usr/bin/setpriv";
    if (::access(setpriv, X_OK) != 0) return std::nullopt;
    const std::string user = std::to_string(3'000'000 + ::getpid());
    launch.argv.insert(launch.argv.begin(), {"setpriv", "--reuid=" + user, "--regid=" + user,
                                             "--clear-groups", "--", "/usr/bin/prlimit"});
    launch.program = setpriv;
  }
  Finished run = test_support::run_process(launch);
  if (run.out.find("\nrunning ") == std::string::npos &&
      run.err.find("Permission denied") != std::string::npos)
    return std::nullopt;  // the build tree is closed to that user
  return run;
}

// Isolated cases under a process limit that in-process runs cope with: a case whose
// process, or whose thread in it, cannot be started waits for another case to end, as
// an in-process case waits for a thread; only a case with nothing to wait for fails,
// saying it never ran.
TEST(HostileLimits, ACaseWithoutRoomForItsProcessWaitsAndFailsOnlyIfItNeverRan) {
  if (sanitizer_owns_faults)
    GTEST_SKIP() << "a sanitizer's own threads change what a process limit leaves";
  const std::vector<std::string> crowd{"--test-threads", "4", "crowd_"};
  for (const Environment& environment : {in_process, isolated}) {
    SCOPED_TRACE(environment.empty() ? "in-process" : "isolated");
    const std::optional<Finished> run = under_process_limit(12, crowd, environment);
    if (!run) GTEST_SKIP() << "no way to run the suite as a user held to a process limit";
    EXPECT_FALSE(run->timed_out);
    EXPECT_EQ(run->status, 0) << run->out << run->err;
    EXPECT_NE(run->out.find("test result: ok. 12 passed;"), std::string::npos) << run->out;
  }
  // Room for the runner and one process, but not for the case's thread in it.
  const std::optional<Finished> run =
      under_process_limit(3, {"--test-threads", "1", "--exact", "a_quiet", "z_quiet"}, isolated);
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->timed_out);
  EXPECT_EQ(run->status, 101) << run->out << run->err;
  EXPECT_NE(run->out.find("test result: FAILED. 0 passed; 2 failed;"), std::string::npos)
      << run->out;
  int never_ran = 0;
  for (const std::string& line : test_support::lines_of(run->out)) {
    if (!line.starts_with("error: could not start ")) continue;
    EXPECT_TRUE(line.ends_with("; the case never ran")) << line;
    ++never_ran;
  }
  // Each case's block and the summary's list of failures quote it.
  EXPECT_EQ(never_ran, 2) << run->out;
}

// --- What a case does to the standard streams and descriptors -------------------------

namespace {

// The case that runs after the troublemaker: what it wrote through each stream must
// reach its block, whatever the one before did.
const std::string later_case = "streams_written_then_fails";
const std::string later_block =
    "---- streams_written_then_fails stdout ----\nthrough std::cout\nthrough std::cerr\n"
    "through printf\nthrough stderr\n\nthread 'streams_written_then_fails' (";
const std::string two_passed_one_failed =
    "test result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; ";

std::string mode_name(const Environment& environment) {
  return environment.count("TESTRUN_ISOLATE") != 0 ? "isolated" : "in-process";
}

std::vector<std::string> before_the_later_case(const std::string& name) {
  return {"--exact", "--test-threads", "1", "a_quiet", name, later_case};
}

// A machine-readable report read back whole: its checker counts the outcomes, and a
// JUnit document validates.
void expect_whole_document(const std::string& format, const std::string& out,
                           std::string_view counts) {
  const testrun_tests::TemporaryFile report("streams." + format, out);
  testrun_tests::expect_report_counts(format, report.path(), counts);
  if (format == "junit") testrun_tests::expect_valid_junit(report.path());
}

}  // namespace

// A case that closes descriptors 1 and 2, or points them at a file of its own and
// leaves them there, takes none of the report: every line of it, in every format,
// reaches the runner's standard output, and the case's file holds the case's line alone.
TEST(HostileBothModes, ACaseCannotTakeTheReportsDescriptors) {
  struct Row {
    std::string case_name;
    std::optional<std::string> file_holds;
  };
  const Row rows[] = {{"streams_close_descriptors", std::nullopt},
                      {"streams_point_descriptors_away", "into the case's file\n"}};
  for (const Row& row : rows) {
    for (Environment environment : {in_process, isolated}) {
      for (const std::string format : {"pretty", "json", "junit"}) {
        SCOPED_TRACE(row.case_name + ", " + mode_name(environment) + ", " + format);
        const testrun_tests::TemporaryFile own("own_file", "");
        environment["HOSTILE_OWN_FILE"] = own.path();
        environment["TESTRUN_UNSTABLE"] = "1";
        std::vector<std::string> args = before_the_later_case(row.case_name);
        args.insert(args.begin(), {"-Zunstable-options", "--format", format});
        const Finished run = hostile(args, environment);
        EXPECT_EQ(run.status, 101) << run.out << run.err;
        if (format == "pretty") {
          for (const std::string& text :
               {"test " + row.case_name + " ... ok\n", "test " + later_case + " ... FAILED\n",
                later_block, two_passed_one_failed}) {
            EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n--- in ---\n" << run.out;
          }
        } else {
          expect_whole_document(format, run.out, "2 1 0\n");
        }
        if (row.file_holds) {
          EXPECT_EQ(file_contents(own.path()), *row.file_holds);
        }
      }
    }
  }
}

// A case that closes descriptors 1 and 2 and then takes the process down still gets
// its crash report on the runner's standard error, and a JUnit document completed on
// its standard output.
TEST(HostileInProcess, ACrashReportReachesTheRunnersStreamsAfterACaseClosedThem) {
  const std::string name = "streams_close_descriptors_and_abort";
  const std::string report = running_report("signal 6 (Aborted)", name, "before the close\n");
  for (const std::string format : {"pretty", "junit"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> args = next_to_quiet(name);
    args.insert(args.begin(), {"-Zunstable-options", "--format", format});
    const Finished run = hostile(args, {{"TESTRUN_UNSTABLE", "1"}});
    EXPECT_EQ(run.status, 128 + SIGABRT) << run.out << run.err;
    EXPECT_NE(run.err.find(report), std::string::npos) << run.err;
    if (format == "pretty") {
      EXPECT_NE(run.out.find(first_quiet_passed + "test " + name + " ... "), std::string::npos)
          << run.out;
      continue;
    }
    EXPECT_NE(run.out.find("<testcase classname=\"testrun_hostile\" name=\"" + name +
                           "\">\n      <error type=\"crash\" message=\"signal 6 (Aborted) "
                           "ended the process while this case was running\"/>\n"),
              std::string::npos)
        << run.out;
    const testrun_tests::TemporaryFile document("crash_after_close.xml", run.out);
    testrun_tests::expect_report_counts("junit", document.path(), "1 0 0\n");
    testrun_tests::expect_valid_junit(document.path());
  }
}

// The failure notice of a case that points descriptors 1 and 2 at a file of its own is
// the runner's, not the case's: captured, it is in the case's block; without capture,
// on the runner's standard error. The case's file holds the case's line alone.
TEST(HostileBothModes, ANoticeGoesWhereTheRunnerSaysWhereverTheCasePointedItsDescriptors) {
  const std::string name = "streams_point_descriptors_away_and_fail";
  const std::string notice = "\nthread '" + name + "' (";
  const std::string message = "failed with its descriptors pointed away\n";
  for (Environment environment : {in_process, isolated}) {
    for (const bool capture : {true, false}) {
      SCOPED_TRACE(mode_name(environment) + (capture ? ", captured" : ", not captured"));
      const testrun_tests::TemporaryFile own("own_file", "");
      environment["HOSTILE_OWN_FILE"] = own.path();
      std::vector<std::string> args{"--exact", name};
      if (!capture) args.push_back("--no-capture");
      const Finished run = hostile(args, environment);
      EXPECT_EQ(run.status, 101) << run.out << run.err;
      const std::string& where = capture ? run.out : run.err;
      if (capture) {
        EXPECT_NE(run.out.find("---- " + name + " stdout ----\n" + notice), std::string::npos)
            << run.out;
      }
      EXPECT_NE(where.find(notice), std::string::npos) << where;
      EXPECT_NE(where.find(message), std::string::npos) << where;
      EXPECT_EQ(file_contents(own.path()), "into the case's file\n");
    }
  }
}

// Under the machine-readable formats standard output holds the document alone: what a
// case writes to descriptor 1, itself or through a program it runs, goes to standard
// error in-process and into the case's captured output isolated; with capture off, all
// a case writes to standard output goes to standard error in both modes. Under the
// console formats it goes to the console, as the case asked.
TEST(HostileBothModes, WritesToDescriptor1StayOutOfADocument) {
  // Without their line ends, which a document escapes.
  const std::string program_line = "a program on descriptor 1";
  const std::string write_line = "a write to descriptor 1";
  const std::string stream_line = "a quiet case's line";
  for (Environment environment : {in_process, isolated}) {
    environment["TESTRUN_UNSTABLE"] = "1";
    const bool in_its_process = environment.count("TESTRUN_ISOLATE") != 0;
    for (const bool capture : {true, false}) {
      for (const std::string format : {"pretty", "json", "junit"}) {
        SCOPED_TRACE(mode_name(environment) + ", " + format +
                     (capture ? ", captured" : ", not captured"));
        std::vector<std::string> args{"-Zunstable-options",
                                      "--format",
                                      format,
                                      "--show-output",
                                      "--exact",
                                      "--test-threads",
                                      "1",
                                      "a_quiet",
                                      "streams_write_to_descriptor_1"};
        if (!capture) args.push_back("--no-capture");
        const Finished run = hostile(args, environment);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        if (format != "pretty") expect_whole_document(format, run.out, "2 0 0\n");
        const bool on_stdout = format == "pretty" || (capture && in_its_process);
        for (const std::string& line : {program_line, write_line}) {
          EXPECT_EQ(run.out.find(line) != std::string::npos, on_stdout) << line << run.out;
          EXPECT_EQ(run.err.find(line) != std::string::npos, !on_stdout) << line << run.err;
        }
        // Through the C stream, so captured whenever capture is on.
        if (!capture) {
          EXPECT_EQ(run.out.find(stream_line) != std::string::npos, format == "pretty") << run.out;
          EXPECT_EQ(run.err.find(stream_line) != std::string::npos, format != "pretty") << run.err;
        }
      }
    }
  }
}

// Capture outlives what a case does to the C and C++ streams: closing, reopening or
// rebuffering stdout, turning off the C++ streams' sync with stdio, or leaving their
// buffer swapped. The case passes, and a later case's output, through every stream,
// is whole in its block.
TEST(HostileBothModes, CaptureSurvivesWhatACaseDoesToTheStreams) {
  struct Row {
    std::string case_name;
    std::optional<std::string> file_holds;
    // What the files held before: longer than what "w" puts there, which must empty them.
    std::optional<std::string> second_file_holds = std::nullopt;
  };
  const Row rows[] = {
      {"streams_close_stdout", std::nullopt},
      {"streams_reopen_stdout", "into the reopened file\nand again\n"},
      {"streams_reopen_stdout_on_two_files", "the first file's line\n", "the second file's line\n"},
      {"streams_rebuffer_stdout", std::nullopt},
      {"streams_turn_off_sync_with_stdio", std::nullopt},
      {"streams_leave_cout_swapped", std::nullopt},
  };
  const std::string earlier(200, '~');
  for (const Row& row : rows) {
    for (Environment environment : {in_process, isolated}) {
      SCOPED_TRACE(row.case_name + ", " + mode_name(environment));
      const testrun_tests::TemporaryFile own("own_file", earlier + "\n");
      const testrun_tests::TemporaryFile second("second_file", earlier + "\n");
      environment["HOSTILE_OWN_FILE"] = own.path();
      environment["HOSTILE_SECOND_FILE"] = second.path();
      const Finished run = hostile(before_the_later_case(row.case_name), environment);
      EXPECT_EQ(run.status, 101) << run.out << run.err;
      for (const std::string& text :
           {"test " + row.case_name + " ... ok\n", later_block, two_passed_one_failed}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n--- in ---\n" << run.out;
      }
      if (row.file_holds) {
        EXPECT_EQ(file_contents(own.path()), *row.file_holds);
      }
      if (row.second_file_holds) {
        EXPECT_EQ(file_contents(second.path()), *row.second_file_holds);
      }
    }
  }
}

// In one thread, two cases that close stdout and then print and fail: each one's line
// is in its own block, once, and nowhere else. (Isolated, the stream closed is the
// process's own, as in a plain program.)
TEST(HostileInProcess, AfterStdoutIsClosedEachCasesLineStaysInItsBlock) {
  const Finished run = hostile({"--exact", "--test-threads", "1", "streams_close_stdout_and_fail_a",
                                "streams_close_stdout_and_fail_b"},
                               in_process);
  EXPECT_EQ(run.status, 101) << run.out << run.err;
  for (const std::string which : {"a", "b"}) {
    SCOPED_TRACE(which);
    const std::string line = "after fclose, case " + which + "\n";
    EXPECT_EQ(test_support::occurrences(
                  run.out, "---- streams_close_stdout_and_fail_" + which + " stdout ----\n" + line +
                               "\nthread 'streams_close_stdout_and_fail_" + which + "' ("),
              1u)
        << run.out;
    EXPECT_EQ(test_support::occurrences(run.out, line), 1u) << run.out;
    EXPECT_EQ(run.err.find(line), std::string::npos) << run.err;
  }
}

// A program a case starts holds descriptors 0, 1 and 2 and none of the runner's (its
// report's, a capture's, an isolated case's channel), in each mode, with and without
// capture, in every format.
TEST(HostileBothModes, AProgramACaseStartsHoldsOnlyTheStandardDescriptors) {
  for (Environment environment : {in_process, isolated}) {
    environment["TESTRUN_UNSTABLE"] = "1";
    for (const bool capture : {true, false}) {
      for (const std::string format : {"pretty", "terse", "json", "junit"}) {
        SCOPED_TRACE(mode_name(environment) + ", " + format +
                     (capture ? ", captured" : ", not captured"));
        std::vector<std::string> args{"-Zunstable-options", "--format", format, "--exact",
                                      "streams_program_sees_three_descriptors"};
        if (!capture) args.push_back("--no-capture");
        const Finished run = hostile(args, environment);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ((run.out + run.err).find("the program holds descriptors"), std::string::npos)
            << run.out << run.err;
      }
    }
  }
}

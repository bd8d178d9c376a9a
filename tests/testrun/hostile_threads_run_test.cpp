// The hostile threads suite run as a separate process, in-process and isolated: a frame
// larger than the stack, threads a case starts itself, pthread_exit, which case a crash
// report names first; and a file-size limit reached by the report's files.

#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/subprocess.hpp"
#include "testrun/host/sanitizer_build.hpp"

namespace testrun = corvane::testrun;

namespace {

using test_support::Finished;
using testrun::sanitizer_owns_faults;

using Environment = std::map<std::string, std::optional<std::string>>;

const Environment in_process{};
const Environment isolated{{"TESTRUN_ISOLATE", "1"}};
// In-process, the cases of a slot on one long-lived thread.
const Environment reused_threads{{"TESTRUN_REUSE_THREADS", "1"}};

std::string mode_of(const Environment& environment) {
  if (&environment == &reused_threads) return "threads reused";
  return environment.empty() ? "in-process" : "isolated";
}

// `prefix` (a program and its arguments) runs the suite.
Finished run(const std::string& suite, std::vector<std::string> args,
             const Environment& environment, std::vector<std::string> prefix = {}) {
  args.insert(args.begin(), suite);
  args.insert(args.begin(), prefix.begin(), prefix.end());
  test_support::Launch launch;
  launch.argv = std::move(args);
  launch.environment = environment;
  launch.time_limit = std::chrono::seconds(120);
  return test_support::run_process(launch);
}

// The quiet cases stand first and last, so with one thread one has finished before
// the hostile case starts and one has not started yet.
Finished beside_quiet(const std::string& name, const Environment& environment) {
  return run(TESTRUN_HOSTILE_THREADS_PATH,
             {"--exact", "--test-threads", "1", "a_quiet", name, "z_quiet"}, environment);
}

const std::string first_quiet_passed = "\nrunning 3 tests\ntest a_quiet ... ok\n";
const std::string quiet_ones_passed =
    "test result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; ";

std::string running_report(const std::string& reason, const std::string& name,
                           const std::string& output) {
  return "\nerror: " + reason + " ended the process while these cases were running:\n    " + name +
         "\n---- " + name + " output so far ----\n" + output;
}

const std::string segmentation_fault = "signal 11 (Segmentation fault)";

struct Row {
  std::string case_name;
  const Environment* environment;
  int status;
  std::vector<std::string> stdout_once;  ///< each exactly once
  std::vector<std::string> stderr_once;
  bool needs_fault_handlers = false;
};

void check(const Row& row) {
  SCOPED_TRACE(row.case_name + ", " + mode_of(*row.environment));
  if (row.needs_fault_handlers && sanitizer_owns_faults && row.environment->empty()) {
    std::printf("row skipped, the sanitizer owns the fault signals in this build: %s\n",
                row.case_name.c_str());
    return;
  }
  const Finished ran = beside_quiet(row.case_name, *row.environment);
  EXPECT_EQ(ran.status, row.status) << ran.out << ran.err;
  EXPECT_FALSE(ran.timed_out);
  for (const std::string& text : row.stdout_once)
    EXPECT_EQ(test_support::overlapping_occurrences(ran.out, text), 1U) << text << "\n--- in ---\n"
                                                                        << ran.out;
  for (const std::string& text : row.stderr_once)
    EXPECT_EQ(test_support::overlapping_occurrences(ran.err, text), 1U) << text << "\n--- in ---\n"
                                                                        << ran.err;
}

// How an isolated case's block ends when its process was ended by a fault: with the
// runner's line, or, where a sanitizer owns the fault signals, with its own report.
std::string isolated_fault_block(const std::string& name, const std::string& output) {
  const std::string block = "---- " + name + " stdout ----\n" + output;
  return sanitizer_owns_faults
             ? block
             : block + "\nthe case's process was ended by signal 11 (Segmentation fault)\n";
}

// A frame one MiB larger than the stack starts below it, past a single guard page: it
// must fault in the guard region, a crash of its case, never a pass that wrote over the
// stack of the case beside it.
TEST(HostileThreadsBothModes, AFrameLargerThanTheStackIsACrashOfItsCase) {
  const std::string name = "frame_larger_than_the_stack";
  const std::vector<Row> rows{
      {name,
       &in_process,
       128 + 11,
       {first_quiet_passed + "test " + name + " ... "},
       {running_report(segmentation_fault, name, "before the large frame\n")},
       true},
      {name,
       &isolated,
       101,
       {"test " + name + " ... FAILED\n", isolated_fault_block(name, "before the large frame\n"),
        quiet_ones_passed},
       {}},
  };
  for (const Row& row : rows) check(row);
}

// A thread the case starts itself, not through testrun::HelperThread, that overflows its
// stack or writes a frame larger than it: the crash is its case's, named with what the
// case wrote so far, as on a helper.
TEST(HostileThreadsBothModes, AThreadACaseStartsItselfReportsItsCrashWithTheCase) {
  std::vector<Row> rows;
  for (const std::string name :
       {"std_thread_overflows", "pthread_overflows", "std_thread_large_frame"}) {
    rows.push_back({name,
                    &in_process,
                    128 + 11,
                    {first_quiet_passed + "test " + name + " ... "},
                    {running_report(segmentation_fault, name, "the case's own line\n")},
                    true});
    rows.push_back({name,
                    &isolated,
                    101,
                    {"test " + name + " ... FAILED\n",
                     isolated_fault_block(name, "the case's own line\n"), quiet_ones_passed},
                    {}});
  }
  for (const Row& row : rows) check(row);
}

// pthread_exit (or a cancellation) ends the work of the thread it is called on: a
// helper's, which is joined like any other and whose case goes on to pass, even from
// inside a check that catches every exception; the case's own, which fails that case
// alone with a message saying so; with threads reused, the slot's thread that it ended
// is started anew for the next case.
TEST(HostileThreadsBothModes, PthreadExitEndsTheWorkOfItsThread) {
  const std::string all_passed = "test result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; ";
  const std::string case_name = "case_ends_by_pthread_exit";
  const std::string message =
      "the case's own thread was ended (pthread_exit or a cancellation) before the case "
      "returned; end a thread of the case's own, or a testrun::HelperThread, that way instead\n";
  std::vector<Row> rows;
  for (const Environment* environment : {&in_process, &isolated, &reused_threads}) {
    for (const std::string name :
         {"helper_ends_by_pthread_exit", "helper_exits_inside_check_nothrow",
          "helper_ends_by_cancellation"}) {
      rows.push_back({name, environment, 0, {"test " + name + " ... ok\n", all_passed}, {}});
    }
    rows.push_back({case_name,
                    environment,
                    101,
                    {"test " + case_name + " ... FAILED\n",
                     "---- " + case_name + " stdout ----\nbefore pthread_exit\n", message,
                     "test z_quiet ... ok\n", quiet_ones_passed},
                    {}});
  }
  for (const Row& row : rows) check(row);
}

// Three cases wait while a fourth, started last, ends the process from its own thread,
// a helper of its or a std::thread of its: the report names that case first, then the
// others, and shows its output first; the heading stays as it is.
TEST(HostileThreadsInProcess, TheCrashReportNamesTheCaseWhoseThreadEndedTheProcessFirst) {
  struct Crash {
    std::string name;
    std::string reason;
    int status;
    bool fault;
  };
  const std::vector<Crash> crashes{
      {"crowd_then_abort", "signal 6 (Aborted)", 128 + 6, false},
      {"crowd_then_null", segmentation_fault, 128 + 11, true},
      {"crowd_then_sigfpe", "signal 8 (Floating point exception)", 128 + 8, true},
      {"crowd_then_helper_aborts", "signal 6 (Aborted)", 128 + 6, false},
      {"crowd_then_std_thread_aborts", "signal 6 (Aborted)", 128 + 6, false},
  };
  for (const Crash& crash : crashes) {
    SCOPED_TRACE(crash.name);
    if (crash.fault && sanitizer_owns_faults) continue;
    const Finished ran =
        run(TESTRUN_HOSTILE_THREADS_PATH,
            {"--exact", "--test-threads", "4", "crowd_a", "crowd_b", "crowd_c", crash.name},
            in_process);
    EXPECT_EQ(ran.status, crash.status) << ran.err;
    const std::string heading =
        "\nerror: " + crash.reason + " ended the process while these cases were running:\n";
    const std::size_t at = ran.err.find(heading);
    ASSERT_NE(at, std::string::npos) << ran.err;
    const std::string report = ran.err.substr(at + heading.size());
    EXPECT_EQ(report.rfind("    " + crash.name + "\n", 0), 0U) << report;
    const std::size_t blocks = report.find("---- ");
    ASSERT_NE(blocks, std::string::npos) << report;
    for (const std::string member : {"crowd_a", "crowd_b", "crowd_c"})
      EXPECT_EQ(
          test_support::overlapping_occurrences(report.substr(0, blocks), "    " + member + "\n"),
          1U)
          << report;
    EXPECT_EQ(report.substr(blocks).rfind(
                  "---- " + crash.name + " output so far ----\nthe crasher's line\n", 0),
              0U)
        << report;
  }
}

// A file-size limit (`ulimit -f`) that the JUnit file or a spill file reaches is a
// write that fails, reported as such: never the end of the runner by SIGXFSZ.
TEST(HostileLimits, AFileSizeLimitIsAFailedWriteNeverASilentEnd) {
  const std::string junit = (std::filesystem::path(::testing::TempDir()) /
                             ("testrun_file_size_limit_" + std::to_string(::getpid()) + ".xml"))
                                .string();
  for (const Environment* mode : {&in_process, &isolated}) {
    SCOPED_TRACE(mode_of(*mode));
    Environment environment = *mode;
    environment["XML_OUTPUT_FILE"] = junit;
    const Finished ran = run(TESTRUN_HOSTILE_THREADS_PATH, {"--exact", "a_quiet", "z_quiet"},
                             environment, {"/usr/bin/prlimit", "--fsize=300"});
    EXPECT_EQ(ran.status, 101) << ran.out << ran.err;
    EXPECT_EQ(
        test_support::overlapping_occurrences(ran.out, "test result: ok. 2 passed; 0 failed; "), 1U)
        << ran.out;
    EXPECT_EQ(ran.err, "error: cannot write the JUnit file '" + junit +
                           "' (XML_OUTPUT_FILE): File too large\n");
    std::filesystem::remove(junit);
    std::filesystem::remove(junit + ".incomplete");

    // 12 MiB of output, past the 8 MiB kept in memory, into a file that stops at 2 MB.
    const Finished flood = run(TESTRUN_HOSTILE_PATH, {"--exact", "flood_then_fail"}, *mode,
                               {"/usr/bin/prlimit", "--fsize=2000000"});
    EXPECT_EQ(flood.status, 101) << flood.err;
    EXPECT_EQ(test_support::overlapping_occurrences(flood.out, "test flood_then_fail ... FAILED\n"),
              1U);
    EXPECT_EQ(test_support::overlapping_occurrences(flood.out, " bytes of output left out here: "),
              1U);
    EXPECT_EQ(test_support::overlapping_occurrences(flood.out,
                                                    "\ntest result: FAILED. 0 passed; 1 failed; "),
              1U)
        << flood.out.substr(flood.out.size() > 2000 ? flood.out.size() - 2000 : 0);
  }
}

}  // namespace

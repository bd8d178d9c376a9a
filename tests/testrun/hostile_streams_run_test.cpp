// The streams suite run as a separate process, in-process and isolated, built plain and
// with large-file support: wide output, freopen in each spelling, descriptor-level
// capture, a forked child's output, descriptors a case takes or closes, and the peak
// memory of runs that keep a great deal of failing output.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report_tools.hpp"
#include "support/subprocess.hpp"
#include "testrun/host/sanitizer_build.hpp"

namespace {

using test_support::file_contents;
using test_support::Finished;

using Environment = std::map<std::string, std::optional<std::string>>;

struct Build {
  std::string label;
  std::string path;
};

const Build plain{"plain", TESTRUN_HOSTILE_STREAMS_PATH};
const Build large_files{"-D_FILE_OFFSET_BITS=64", TESTRUN_HOSTILE_STREAMS_LFS_PATH};
const Build fortified{"-D_FORTIFY_SOURCE=2", TESTRUN_HOSTILE_STREAMS_FORTIFIED_PATH};

struct Mode {
  std::string label;
  Environment environment;
};

const Mode in_process{"in-process", {}};
const Mode isolated{"isolated", {{"TESTRUN_ISOLATE", "1"}}};

// A folder of the test's own for the files the cases make.
class Folder {
 public:
  Folder()
      : path_(std::filesystem::path(::testing::TempDir()) /
              ("hostile_streams_" + std::to_string(::getpid()) + "_" + std::to_string(next_++))) {
    std::filesystem::create_directories(path_);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string path() const { return path_.string(); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int next_ = 0;
  std::filesystem::path path_;
};

// How the suite is started: under a limit of `descriptors` open files, as a shell's
// `ulimit -n` sets it, or under /usr/bin/time writing the peak resident set (KiB) to
// `peak_into`. The time tool forks the suite from a process of its own, so the figure
// is the suite's alone (the kernel's figure for a child started straight from this
// test would count this process's memory at the exec too).
struct Under {
  std::optional<int> descriptors;
  std::optional<std::string> peak_into;
};

Finished streams(const Build& build, const Mode& mode, const Folder& folder,
                 std::vector<std::string> args, const Under& under = {}) {
  test_support::Launch launch;
  if (under.peak_into) {
    launch.argv = {"/usr/bin/time", "-f", "%M", "-o", *under.peak_into, build.path};
  } else if (const std::optional<int> descriptors = under.descriptors) {
    launch.argv = {"/bin/sh", "-c",
                   "ulimit -n " + std::to_string(*descriptors) + " && exec \"$0\" \"$@\"",
                   build.path};
  } else {
    launch.argv = {build.path};
  }
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.environment = mode.environment;
  launch.environment["HOSTILE_DIR"] = folder.path();
  launch.time_limit = std::chrono::seconds(240);
  return test_support::run_process(launch);
}

const std::string later = "z_later_writes_then_fails";
const std::string later_block =
    "---- z_later_writes_then_fails stdout ----\nlater: std::cout\nlater: printf\n"
    "later: stderr\n\nthread 'z_later_writes_then_fails' (";
const std::string one_failed = "test result: FAILED. 2 passed; 1 failed; 0 ignored; ";

// The case between a quiet one and the later one that writes through every stream and
// fails: the case passes, its block (with --show-output) holds `block` once, and the
// later case's block is whole, once.
void expect_passes_before_the_later_case(const Build& build, const Mode& mode,
                                         const std::string& name,
                                         const std::optional<std::string>& block) {
  SCOPED_TRACE(name + ", " + build.label + ", " + mode.label);
  const Folder folder;
  const Finished run =
      streams(build, mode, folder,
              {"--exact", "--test-threads", "1", "--show-output", "a_quiet", name, later});
  EXPECT_EQ(run.status, 101) << run.out << run.err;
  EXPECT_EQ(test_support::overlapping_occurrences(run.out, "test " + name + " ... ok\n"), 1U)
      << run.out << run.err;
  EXPECT_EQ(test_support::overlapping_occurrences(run.out, later_block), 1U) << run.out;
  EXPECT_EQ(test_support::overlapping_occurrences(run.out, one_failed), 1U) << run.out;
  if (block) {
    EXPECT_EQ(test_support::overlapping_occurrences(
                  run.out, "---- " + name + " stdout ----\n" + *block + "\n"),
              1U)
        << run.out;
  }
}

}  // namespace

// putwchar and putwc crashed the run; wprintf, fwprintf, fputws and fputwc failed and
// lost their text; std::wcout went through putwc. A fortified build calls the wprintf
// family's checked forms.
TEST(HostileStreams, WideOutputIsCapturedInTheCasesBlock) {
  struct Row {
    std::string name;
    std::string block;
  };
  const Row rows[] = {
      {"wide_putwchar", "pq\n"},
      {"wide_printf_family", "wprintf 1\nfwprintf \u00e9t\u00e9\nfputws\nc\n"},
      {"wide_cout", "wcout 2\nwcerr\n"},
  };
  for (const Row& row : rows) {
    for (const Build& build : {plain, fortified}) {
      for (const Mode& mode : {in_process, isolated})
        expect_passes_before_the_later_case(build, mode, row.name, row.block);
    }
  }
}

// freopen in every spelling: freopen64 (what large-file builds call), and a null path
// that changes the mode of the stream (or of the file it was reopened on).
TEST(HostileStreams, FreopenInEverySpelling) {
  for (const Build& build : {plain, large_files}) {
    for (const Mode& mode : {in_process, isolated}) {
      expect_passes_before_the_later_case(build, mode, "reopen_stdout", std::nullopt);
      expect_passes_before_the_later_case(build, mode, "reopen_stdout_without_a_path",
                                          "after the mode changed\n");
    }
  }
}

// 1,500 cases, one at a time, each leaving stdout reopened on a file of its own, under
// a limit of 1,024 descriptors: each file's descriptor is given back when its case ends.
TEST(HostileStreams, AReopenedFilesDescriptorIsReleasedWithItsCase) {
  for (const Build& build : {plain, large_files}) {
    SCOPED_TRACE(build.label);
    const Folder folder;
    const Finished run = streams(build, in_process, folder, {"--test-threads", "1", "many_reopen_"},
                                 {.descriptors = 1024, .peak_into = std::nullopt});
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 4000) << run.err.substr(0, 4000);
    EXPECT_EQ(
        test_support::overlapping_occurrences(run.out, "test result: ok. 1501 passed; 0 failed;"),
        1U)
        << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0);
    EXPECT_EQ(file_contents(folder.file("many_1499")), "one of many\n");
  }
}

// fileno(stdout) and fileno(stderr) are 1 and 2, and a helper that puts a file on them
// catches what the case writes through the streams meanwhile, in C and C++; the case's
// block gets the rest.
TEST(HostileStreams, ADescriptorLevelCaptureHelperCatchesTheStreams) {
  for (const Mode& mode : {in_process, isolated}) {
    expect_passes_before_the_later_case(plain, mode, "descriptor_capture_helper",
                                        "after the helper\n");
  }
}

// A child forked in a case writes through the streams: in-process, its lines reach the
// runner's own standard output and error (the child has no capture to go to) once each;
// isolated, the case's block.
TEST(HostileStreams, AForkedChildsOutputIsKept) {
  for (const Mode& mode : {in_process, isolated}) {
    SCOPED_TRACE(mode.label);
    const Folder folder;
    const Finished run =
        streams(plain, mode, folder,
                {"--exact", "--test-threads", "1", "--show-output", "forked_child_prints"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(
        test_support::overlapping_occurrences(run.out, "the child's puts\nthe child's cout\n"), 1U)
        << run.out;
    const std::string& errors = mode.environment.empty() ? run.err : run.out;
    EXPECT_EQ(test_support::overlapping_occurrences(errors, "the child's stderr\n"), 1U)
        << run.out << run.err;
  }
}

// Descriptors 3, 4 and 5 taken by files of the case's own and closed: the report is
// whole on the runner's standard output, the case passes, and the case's file holds
// what it wrote there.
TEST(HostileStreams, ACaseCanUseDescriptors3To5) {
  for (const Mode& mode : {in_process, isolated})
    expect_passes_before_the_later_case(plain, mode, "own_descriptors_3_4_5", std::nullopt);
  // The JUnit file a build system asks for is one of the runner's descriptors too.
  for (const Mode& mode : {in_process, isolated}) {
    SCOPED_TRACE(mode.label + ", with a JUnit file");
    const Folder folder;
    Mode with_junit = mode;
    with_junit.environment["XML_OUTPUT_FILE"] = folder.file("report.xml");
    const Finished run =
        streams(plain, with_junit, folder,
                {"--exact", "--test-threads", "1", "own_descriptors_3_4_5", later});
    EXPECT_EQ(run.status, 101) << run.out << run.err;
    EXPECT_EQ(test_support::overlapping_occurrences(run.out, "test own_descriptors_3_4_5 ... ok\n"),
              1U)
        << run.out;
    EXPECT_EQ(test_support::overlapping_occurrences(run.out, later_block), 1U) << run.out;
    testrun_tests::expect_report_counts("junit", folder.file("report.xml"), "1 1 0\n");
    testrun_tests::expect_valid_junit(folder.file("report.xml"));
    EXPECT_EQ(file_contents(folder.file("own_fds")), "descriptor 3\ndescriptor 4\ndescriptor 5\n");
  }
}

// Every descriptor above 2 closed, as a daemon starts. In-process, the report's copy
// of standard output is put back from descriptor 1, and the report is whole; under a
// document format, where descriptor 1 is not the report's while cases run, the run
// stops with an error and status 101. Isolated, the case's process has lost the pipe
// its result goes through: the case fails, saying so, and the others are reported.
TEST(HostileStreams, ACaseClosingEveryDescriptorAbove2CannotCutTheReportSilently) {
  expect_passes_before_the_later_case(plain, in_process, "close_range_above_2",
                                      "before close_range\nafter close_range\n");
  {
    const Folder folder;
    const Finished run = streams(
        plain, {"in-process", {{"TESTRUN_UNSTABLE", "1"}}}, folder,
        {"-Zunstable-options", "--format", "json", "--exact", "close_range_above_2", later});
    EXPECT_EQ(run.status, 101) << run.out << run.err;
    EXPECT_EQ(test_support::overlapping_occurrences(
                  run.err, "error: io error when listing tests: Bad file descriptor\n"),
              1U)
        << run.err;
  }
  const Folder folder;
  const Finished run = streams(plain, isolated, folder,
                               {"--exact", "--test-threads", "1", "close_range_above_2", later});
  EXPECT_EQ(run.status, 101) << run.out << run.err;
  EXPECT_EQ(test_support::overlapping_occurrences(run.out, "test close_range_above_2 ... FAILED\n"),
            1U)
      << run.out;
  EXPECT_EQ(test_support::overlapping_occurrences(
                run.out,
                "---- close_range_above_2 stdout ----\nbefore close_range\nafter close_range\n"
                "error: the case closed the descriptor its result goes to the runner through ("),
            1U)
      << run.out;
  EXPECT_EQ(test_support::overlapping_occurrences(run.out, later_block), 1U) << run.out;
  EXPECT_EQ(
      test_support::overlapping_occurrences(run.out, "test result: FAILED. 0 passed; 2 failed; "),
      1U)
      << run.out;
}

// Every descriptor above 2 closed, then the process taken down: the crash report, which
// goes through a copy of standard error, is still written whole, once.
TEST(HostileStreams, ACrashAfterEveryDescriptorAbove2WasClosedIsStillReported) {
  const Folder folder;
  const Finished run = streams(plain, in_process, folder, {"--exact", "close_range_then_abort"});
  EXPECT_EQ(run.status, 128 + 6) << run.out << run.err;
  EXPECT_EQ(test_support::overlapping_occurrences(
                run.err,
                "\nerror: signal 6 (Aborted) ended the process while these cases were running:\n"
                "    close_range_then_abort\n"
                "---- close_range_then_abort output so far ----\n"
                "before close_range\nafter close_range\n"),
            1U)
      << run.err;
}

// One memory bound for the whole run: 64 failing cases that each write 6 MiB, and a
// case that records a million failed expect_eq, each shown whole, with the runner's
// peak below 128 MiB.
TEST(HostileStreams, TheRunsMemoryIsBoundedNotEachCases) {
  if (corvane::testrun::sanitizer_owns_faults) {
    std::printf("skipped: a sanitizer's own memory use is not the runner's\n");
    return;
  }
  constexpr long bound_kib = 128 * 1024;
  // The time tool's last line; a line before it says the status was not 0.
  const auto peak_kib = [](const Folder& folder) {
    const std::vector<std::string> lines =
        test_support::lines_of(file_contents(folder.file("peak")));
    return lines.empty() ? 0L : std::atol(lines.back().c_str());
  };
  for (const Mode& mode : {in_process, isolated}) {
    SCOPED_TRACE(mode.label);
    {
      const Folder folder;
      const Finished run = streams(plain, mode, folder, {"flood_6_mib_"},
                                   {.descriptors = std::nullopt, .peak_into = folder.file("peak")});
      EXPECT_EQ(run.status, 101) << run.err;
      EXPECT_EQ(test_support::overlapping_occurrences(run.out, std::string(1023, 'm') + "\n"),
                std::size_t{64 * 6 * 1024});
      for (int i = 0; i < 64; ++i) {
        const std::string name =
            "flood_6_mib_" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        EXPECT_EQ(test_support::overlapping_occurrences(
                      run.out, "---- " + name + " stdout ----\n" + std::string(1023, 'm')),
                  1U)
            << name;
      }
      EXPECT_EQ(test_support::overlapping_occurrences(run.out,
                                                      "test result: FAILED. 0 passed; 64 failed;"),
                1U);
      EXPECT_GT(peak_kib(folder), 0);
      EXPECT_LT(peak_kib(folder), bound_kib);
    }
    {
      // With the JUnit file a build system asks for, whose <failure> holds the first
      // hundred and the count, and whose system-out holds every notice.
      const Folder folder;
      Mode with_junit = mode;
      with_junit.environment["XML_OUTPUT_FILE"] = folder.file("report.xml");
      const Finished run =
          streams(plain, with_junit, folder, {"--exact", "records_a_million_failures"},
                  {.descriptors = std::nullopt, .peak_into = folder.file("peak")});
      EXPECT_EQ(run.status, 101) << run.err;
      EXPECT_EQ(
          test_support::overlapping_occurrences(run.out, "\nthread 'records_a_million_failures' ("),
          std::size_t{1'000'000});
      EXPECT_EQ(test_support::overlapping_occurrences(run.out, "  left: 999999\n right: -1\n"), 1U);
      const std::string document = file_contents(folder.file("report.xml"));
      EXPECT_EQ(test_support::overlapping_occurrences(
                    document,
                    "\nand 999900 more failures recorded, each shown in the case&apos;s "
                    "output\n</failure>"),
                1U);
      EXPECT_EQ(test_support::overlapping_occurrences(
                    document, "thread &apos;records_a_million_failures&apos; ("),
                std::size_t{1'000'100});
      EXPECT_GT(peak_kib(folder), 0);
      EXPECT_LT(peak_kib(folder), bound_kib);
    }
  }
}

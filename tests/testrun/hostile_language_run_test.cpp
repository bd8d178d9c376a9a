// The suite of everyday C++ built with GNU extensions, run as a separate process in
// both modes: what it shows of 128-bit numbers, near whole numbers and an endless
// range, whether a large fixture builds, and what a build system's filter leaves out.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/subprocess.hpp"

namespace {

using Environment = std::map<std::string, std::optional<std::string>>;

struct Row {
  std::string label;
  std::vector<std::string> args;
  Environment environment;
  int status;
  /// Each stands exactly once on standard output.
  std::vector<std::string> once;
  /// And each of these exactly so many times.
  std::vector<std::pair<std::string, std::size_t>> counted = {};
};

const std::string near_failed = "assertion `|left - right| <= tolerance` failed\n";

TEST(HostileLanguage, EverydayCxxIsCheckedShownAndRunAsWritten) {
  const std::vector<Row> rows{
      {"check_eq and the printer on 128-bit numbers",
       {"--exact", "int128_eq_fails"},
       {},
       101,
       {"test int128_eq_fails ... FAILED\n",
        "assertion `left == right` failed\n  left: 1267650600228229401496703205376\n"
        " right: 1267650600228229401496703205377\n"}},
      {"check_near on whole numbers compares them as whole numbers",
       {"--exact", "near_whole_numbers"},
       {},
       101,
       {near_failed + "  64 bits\n      left: 18446744073709551615\n     right: "
                      "18446744073709551614\ndifference: 1\n tolerance: 0\n",
        near_failed + "  128 bits\n      left: 1267650600228229401496703205376\n     right: "
                      "1267650600228229401496703205377\ndifference: 1\n tolerance: 0\n"},
       {{near_failed, 2}}},
      {"an endless range is shown cut",
       {"--exact", "endless_range_text"},
       {},
       0,
       {"test endless_range_text ... ok\n", "test result: ok. 1 passed; 0 failed;"}},
      {"a 16 MiB fixture member",
       {"--exact", "large_fixture_member"},
       {},
       0,
       {"test large_fixture_member ... ok\n", "test result: ok. 1 passed; 0 failed;"}},
      {"TESTBRIDGE_TEST_ONLY leaves out every name after a colon and a dash",
       {"only_"},
       {{"TESTBRIDGE_TEST_ONLY", "-only_a:-only_b"}},
       0,
       {"\nrunning 1 test\ntest only_c ... ok\n"},
       {{"test only_", 1}}},
  };
  for (const Row& row : rows) {
    for (const bool isolated : {false, true}) {
      SCOPED_TRACE(row.label + (isolated ? ", isolated" : ", in-process"));
      test_support::Launch launch;
      launch.argv = row.args;
      launch.argv.insert(launch.argv.begin(), TESTRUN_HOSTILE_LANGUAGE_PATH);
      launch.environment = row.environment;
      if (isolated) launch.environment["TESTRUN_ISOLATE"] = "1";
      launch.time_limit = std::chrono::seconds(60);
      const test_support::Finished run = test_support::run_process(launch);
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(run.status, row.status) << run.out << run.err;
      for (const std::string& text : row.once)
        EXPECT_EQ(test_support::occurrences(run.out, text), 1u) << text << "\n--- in ---\n"
                                                                << run.out;
      for (const auto& [text, times] : row.counted)
        EXPECT_EQ(test_support::occurrences(run.out, text), times) << text << "\n--- in ---\n"
                                                                   << run.out;
    }
  }
}

}  // namespace

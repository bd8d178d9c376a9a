// The built suite split across processes the way a build system splits it: every
// shard runs its own cases, and together the shards run each case exactly once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "cli_parse_checks.hpp"
#include "support/subprocess.hpp"

namespace cli_parse_test {
namespace {

using test_support::Finished;
using test_support::lines_of;
using Variables = std::map<std::string, std::optional<std::string>>;

// Starts the built suite with the given variables and with `args` after the program path; without
// `args` the whole suite is selected.
Finished run_suite(const Variables& variables, std::vector<std::string> args = {}) {
  test_support::Launch launch;
  launch.argv = {CLI_PARSE_PROGRAM};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.environment = variables;
  return test_support::run_process(launch);
}

// Collects only the cases reported as ok, in printed order, so a case that failed is missing from
// the result just like one that was never run.
std::vector<std::string> passed_names(const std::string& out) {
  static const std::regex result_line(R"(^test (\S+) \.\.\. ok$)");
  std::vector<std::string> names;
  std::smatch match;
  for (const std::string& line : lines_of(out)) {
    if (std::regex_match(line, match, result_line)) names.push_back(match[1]);
  }
  return names;
}

// Ends before the running time, which varies, so callers search for this text within the output
// instead of comparing a whole line.
std::string summary_counts(std::size_t passed, std::size_t filtered_out) {
  return "test result: ok. " + std::to_string(passed) +
         " passed; 0 failed; 0 ignored; 0 measured; " + std::to_string(filtered_out) +
         " filtered out;";
}

TEST(Sharding, TheShardsTogetherRunEveryCaseExactlyOnce) {
  const std::size_t registry_size = cli_parse::suite_cases().size();
  // One shard is the plain case, 2 and 3 split 43 cases unevenly, 43 gives each shard a single
  // case, and 44 leaves the last shard with none, which must still succeed.
  for (const std::size_t total : {1, 2, 3, 43, 44}) {
    std::map<std::string, int> runs;
    for (std::size_t index = 0; index < total; ++index) {
      const Finished run = run_suite({{"TEST_TOTAL_SHARDS", std::to_string(total)},
                                      {"TEST_SHARD_INDEX", std::to_string(index)}});
      ASSERT_EQ(run.status, 0) << total << "/" << index << "\n" << run.out << run.err;
      const std::vector<std::string> names = passed_names(run.out);
      // Position modulo total: shard `index` gets the cases at index, index + total, ...
      const std::size_t expected =
          index < registry_size ? (registry_size - index + total - 1) / total : 0;
      // With 43 cases and 3 shards, index 0 expects (43 - 0 + 2) / 3 = 15, index 1 expects 44 / 3
      // = 14 and index 2 expects 43 / 3 = 14, together 43. An index at or past the registry's size
      // expects 0, and testing for it first keeps the unsigned subtraction from wrapping.
      EXPECT_EQ(names.size(), expected) << total << "/" << index;
      // The cases left to other shards are counted as filtered out, so a shard that runs 15 of 43
      // reports 28.
      EXPECT_NE(run.out.find(summary_counts(expected, registry_size - expected)), std::string::npos)
          << total << "/" << index << "\n"
          << run.out;
      for (const std::string& name : names) ++runs[name];
    }
    // The number of distinct names is checked first, so the lookups below, which would add a
    // missing name with a count of 0, cannot hide an unknown name among the results.
    ASSERT_EQ(runs.size(), registry_size) << "shards: " << total;
    for (const auto& suite_case : cli_parse::suite_cases()) {
      EXPECT_EQ(runs[std::string(suite_case.name)], 1) << suite_case.name << ", shards: " << total;
    }
  }
}

TEST(Sharding, ShardsTheSelectionNotTheRegistry) {
  // The 15 live cases split 8 + 7: positions in the filtered selection count.
  const Finished first =
      run_suite({{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "0"}}, {"parse_live"});
  const Finished second =
      run_suite({{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "1"}}, {"parse_live"});
  EXPECT_EQ(passed_names(first.out).size(), 8u) << first.out;
  EXPECT_EQ(passed_names(second.out).size(), 7u) << second.out;
  // The filter removes 28 of the 43 cases and the other shard has 7 of the rest, which gives 35;
  // for the second shard it is 28 + 8 = 36.
  EXPECT_NE(first.out.find(summary_counts(8, 35)), std::string::npos) << first.out;
  EXPECT_NE(second.out.find(summary_counts(7, 36)), std::string::npos) << second.out;
}

TEST(Sharding, GoogleTestNamesWorkWhenTheOthersAreUnset) {
  // With as many shards as cases each shard has one case, so the index alone decides the name: 42
  // is the last in the registry and 0 the first. That makes it visible below which of the two
  // pairs was used.
  const Finished run = run_suite({{"GTEST_TOTAL_SHARDS", "43"}, {"GTEST_SHARD_INDEX", "42"}});
  EXPECT_EQ(passed_names(run.out), std::vector<std::string>{"reject_unknown_subcommand"})
      << run.out << run.err;
  // Where both pairs are set, the build system's pair is the one that counts.
  const Finished both = run_suite({{"TEST_TOTAL_SHARDS", "43"},
                                   {"TEST_SHARD_INDEX", "0"},
                                   {"GTEST_TOTAL_SHARDS", "43"},
                                   {"GTEST_SHARD_INDEX", "42"}});
  EXPECT_EQ(passed_names(both.out), std::vector<std::string>{"parse_ask_alias"})
      << both.out << both.err;
}

// Shard 0 of 43 would run a single case, yet the listing must still name them all. The quiet form
// prints one line per case and nothing else, so the lines can simply be counted.
TEST(Sharding, AListingIsNotSharded) {
  const Finished run =
      run_suite({{"TEST_TOTAL_SHARDS", "43"}, {"TEST_SHARD_INDEX", "0"}}, {"--list", "-q"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lines_of(run.out).size(), cli_parse::suite_cases().size());
}

// A faulty set of variables and the one line of text the run must give as its reason.
struct BadValues {
  Variables variables;
  std::string message;
};

TEST(Sharding, BadValuesStopTheRunWithANoticeOfMain) {
  // The rows cover a total of zero, a total that is no number, an index equal to the total, a
  // negative and an empty index, a total with a trailing line end, and each half of a pair without
  // the other. The line end must be printed as the two characters \n, which keeps the message on
  // one line.
  const BadValues cases[] = {
      {{{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS is `0`, should be a positive integer"},
      {{{"TEST_TOTAL_SHARDS", "two"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS is `two`, should be a positive integer"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
       "TEST_SHARD_INDEX is `3`, should be a whole number below TEST_TOTAL_SHARDS (3)"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "-1"}},
       "TEST_SHARD_INDEX is `-1`, should be a whole number below TEST_TOTAL_SHARDS (3)"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", ""}},
       "TEST_SHARD_INDEX is ``, should be a whole number below TEST_TOTAL_SHARDS (3)"},
      {{{"TEST_TOTAL_SHARDS", "3\n"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS is `3\\n`, should be a positive integer"},
      {{{"TEST_TOTAL_SHARDS", "3"}}, "TEST_TOTAL_SHARDS is `3` but TEST_SHARD_INDEX is not set"},
      {{{"GTEST_SHARD_INDEX", "1"}}, "GTEST_SHARD_INDEX is `1` but GTEST_TOTAL_SHARDS is not set"},
  };
  // Must match the whole of standard error: a blank line, the notice, the message as the captured
  // group, then anything. The thread number and the line in the source are left open, and [\s\S]
  // is used because a dot does not match a line end.
  const std::regex notice(
      R"(\nthread 'main' \([0-9]+\) panicked at src/testrun/runner\.cpp:[0-9]+:5:\n([^\n]*)\n[\s\S]*)");
  for (const BadValues& bad : cases) {
    const Finished run = run_suite(bad.variables);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(run.err, match, notice)) << bad.message << "\n" << run.err;
    EXPECT_EQ(match[1], bad.message);
    // Nothing on standard output, not even the "running" line, shows that the values are checked
    // before any case starts.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 101);
  }
}

TEST(Sharding, TouchesTheStatusFileOnlyWhenAsked) {
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                     ("cli_parse_shard_status_" + std::to_string(::getpid()));
  // Clears away a file left by an earlier process with the same id, so that finding it afterwards
  // proves this run created it. The process id in the name keeps test processes running side by
  // side apart.
  std::filesystem::remove(path);
  // No shard variables are set here: the status file is created on request even when the run is
  // not sharded.
  const Finished run =
      run_suite({{"TEST_SHARD_STATUS_FILE", path.string()}}, {"parse_send", "--exact"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);

  // A file that is there already is the caller's: a sharded run leaves it as it is.
  std::ofstream(path, std::ios::binary) << "the caller's text\n";
  // The temporary stream above is closed at the end of its statement, so the text is in the file
  // before the child starts.
  const Finished sharded = run_suite({{"TEST_SHARD_STATUS_FILE", path.string()},
                                      {"TEST_TOTAL_SHARDS", "2"},
                                      {"TEST_SHARD_INDEX", "1"}},
                                     {"parse_send"});
  EXPECT_EQ(sharded.status, 0) << sharded.err;
  std::ifstream kept(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the caller's text\n");
  std::filesystem::remove(path);

  // The directory does not exist, so the file cannot be created. The run then ends with status 101
  // and a plain error line in place of the notice that bad shard values give.
  const Finished unwritable =
      run_suite({{"TEST_SHARD_STATUS_FILE", "/nonexistent-directory/status"}});
  EXPECT_EQ(unwritable.err,
            "error: cannot write the shard status file '/nonexistent-directory/status': No such "
            "file or directory\n");
  EXPECT_EQ(unwritable.status, 101);
}

}  // namespace
}  // namespace cli_parse_test

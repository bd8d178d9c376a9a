/*
 * Runs outside programs over a report and turns their exit status and output into test
 * expectations. Both expectations start their program through tool, which goes by way of env, so a
 * program that is not installed shows as status 127. They look at that status before the others
 * and hand it to tool_missing.
 */
#include "report_tools.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testrun_tests {

// The process id in the name keeps test processes running side by side apart; within one process,
// the names must differ.
TemporaryFile::TemporaryFile(std::string_view name, const std::string& contents)
    : path_(::testing::TempDir() + "testrun_" + std::to_string(::getpid()) + "_" +
            std::string(name)) {
  // The unnamed stream closes at the end of this statement, so the contents are on disk before
  // another process opens the path.
  std::ofstream(path_, std::ios::binary) << contents;
}

TemporaryFile::~TemporaryFile() { std::filesystem::remove(path_); }

test_support::Finished tool(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/env");
  return test_support::run_process({std::move(args), {}});
}

test_support::Finished check_report(std::string_view kind, const std::string& path) {
  return tool({"python3", TESTRUN_REPORT_CHECKER, std::string(kind), path});
}

void tool_missing(std::string_view what) {
  const char* ci = std::getenv("CI");
  // A CI variable set to the empty string counts as unset.
  if (ci != nullptr && *ci != '\0') {
    ADD_FAILURE() << what << " is not installed, and CI must run this check";
  } else {
    GTEST_SKIP() << what << " is not installed";
  }
}

void expect_report_counts(std::string_view kind, const std::string& path, std::string_view counts) {
  const test_support::Finished check = check_report(kind, path);
  // GTEST_SKIP leaves only tool_missing itself, so this function must return too, or the
  // expectations below would run on the output of a tool that never started.
  if (check.status == 127) return tool_missing("python3");
  EXPECT_EQ(check.out, counts);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

void expect_valid_junit(const std::string& path) {
  // The published schema that CI servers read JUnit reports with.
  ASSERT_TRUE(std::filesystem::exists(TESTRUN_JUNIT_SCHEMA)) << TESTRUN_JUNIT_SCHEMA;
  const test_support::Finished valid =
      tool({"xmllint", "--noout", "--schema", TESTRUN_JUNIT_SCHEMA, path});
  if (valid.status == 127) return tool_missing("xmllint (Debian package libxml2-utils)");
  EXPECT_EQ(valid.status, 0) << valid.err;
}

}  // namespace testrun_tests

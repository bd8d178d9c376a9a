#pragma once
// Reading a runner's report back with tools of its own: the project's report checker
// and xmllint with the JUnit schema. A missing tool skips the check, except under CI,
// which installs them all: there it fails the test.

#include <string>
#include <string_view>
#include <vector>

#include "support/subprocess.hpp"

namespace testrun_tests {

/// A file that lives as long as the test that wrote it.
class TemporaryFile {
 public:
  TemporaryFile(std::string_view name, const std::string& contents);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// Runs a tool found on PATH; status 127 when it is not installed.
test_support::Finished tool(std::vector<std::string> args);

/// check_report.py on `path`, a "json" or "junit" report.
test_support::Finished check_report(std::string_view kind, const std::string& path);

/// Skips the calling test for a tool that is not installed, or fails it under CI.
void tool_missing(std::string_view what);

/// check_report.py reads `path` back and counts `counts` ("PASSED FAILED IGNORED\n").
void expect_report_counts(std::string_view kind, const std::string& path, std::string_view counts);

/// xmllint finds `path` valid against the JUnit schema kept in the repository.
void expect_valid_junit(const std::string& path);

}  // namespace testrun_tests

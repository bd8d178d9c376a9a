#pragma once
// Reading a runner's report back with tools of its own: the project's report checker
// and xmllint with the JUnit schema. Either may be missing; the caller then skips.

#include <optional>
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

/// xmllint against the JUnit schema; status 127 when xmllint is missing, and nullopt
/// when the schema is.
std::optional<test_support::Finished> validate_junit(const std::string& path);

}  // namespace testrun_tests

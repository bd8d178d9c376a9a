#include "report_tools.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace testrun_tests {

TemporaryFile::TemporaryFile(std::string_view name, const std::string& contents)
    : path_(::testing::TempDir() + "testrun_" + std::to_string(::getpid()) + "_" +
            std::string(name)) {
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

std::optional<test_support::Finished> validate_junit(const std::string& path) {
  // The schema lives beside the project, not in it.
  if (!std::filesystem::exists(TESTRUN_JUNIT_SCHEMA)) return std::nullopt;
  return tool({"xmllint", "--noout", "--schema", TESTRUN_JUNIT_SCHEMA, path});
}

}  // namespace testrun_tests

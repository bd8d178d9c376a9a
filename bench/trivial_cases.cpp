// Five hundred cases that do nothing: what running a case costs the runner itself,
// most of all a case in a process of its own (TESTRUN_ISOLATE=1).

#include <cstdio>
#include <string>
#include <vector>

#include "testrun/case.hpp"
#include "testrun/runner.hpp"

namespace testrun = corvane::testrun;

namespace {

constexpr int case_count = 500;

void nothing() {}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (int i = 0; i < case_count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "case_%03d", i);
    names.emplace_back(name);
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<std::string> names = case_names();
  static const std::vector<testrun::CaseDescriptor> cases = [] {
    std::vector<testrun::CaseDescriptor> made;
    for (const std::string& name : names) {
      testrun::CaseDescriptor descriptor;
      descriptor.name = name;
      descriptor.source_path = "bench/trivial_cases.cpp";
      descriptor.start_line = 1;
      descriptor.start_column = 1;
      descriptor.body = nothing;
      made.push_back(descriptor);
    }
    return made;
  }();
  return testrun::run_suite(argc, argv, cases);
}

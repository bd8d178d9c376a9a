// A report that fails while cases run, in-process and isolated: the run ends with an
// error and status 101, having let go of the case still running, rather than
// crashing or hanging.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/subprocess.hpp"
#include "testrun/host/sanitizer_build.hpp"

namespace testrun = corvane::testrun;

namespace {

TEST(ReportFailure, EndsTheRunWithAnErrorInEitherMode) {
  if (testrun::thread_sanitizer_build)
    GTEST_SKIP() << "the sanitizer's own new and delete cannot be replaced in this build";
  struct Row {
    const char* isolate;
    const char* linger_ms;  // how long the case still running takes
    bool marked;            // whether it got to its end
  };
  const Row rows[] = {
      {"0", "500", true},     // in the runner's process: waited for
      {"1", "20000", false},  // in a process of its own: ended, not waited for
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("TESTRUN_ISOLATE=") + row.isolate);
    const std::filesystem::path mark = std::filesystem::temp_directory_path() /
                                       ("report_failure_mark_" + std::to_string(::getpid()));
    std::filesystem::remove(mark);
    const test_support::Finished run =
        test_support::run_process({{TESTRUN_REPORT_FAILURE_PATH, "--test-threads", "2"},
                                   {{"TESTRUN_ISOLATE", row.isolate},
                                    {"REPORT_FAILURE_LINGER_MS", row.linger_ms},
                                    {"REPORT_FAILURE_MARK", mark.string()}}});
    EXPECT_EQ(run.status, 101) << run.err;
    EXPECT_EQ(run.err, "error: the report failed (std::bad_alloc); the run stopped\n");
    EXPECT_EQ(run.out.find("test result:"), std::string::npos) << run.out;
    EXPECT_EQ(std::filesystem::exists(mark), row.marked);
    std::filesystem::remove(mark);
  }
}

}  // namespace

// A report that fails while cases run, in-process and isolated: the run ends with an
// error and status 101, having let go of the case still running, rather than
// crashing or hanging.

#include <gtest/gtest.h>

#include <string>

#include "support/subprocess.hpp"
#include "testrun/support/sanitizer_build.hpp"

namespace {

TEST(ReportFailure, EndsTheRunWithAnErrorInEitherMode) {
  if (testrun::thread_sanitizer_build)
    GTEST_SKIP() << "the sanitizer's own new and delete cannot be replaced in this build";
  for (const char* isolate : {"0", "1"}) {
    SCOPED_TRACE(std::string("TESTRUN_ISOLATE=") + isolate);
    const test_support::Finished run = test_support::run_process(
        {{TESTRUN_REPORT_FAILURE_PATH, "--test-threads", "2"}, {{"TESTRUN_ISOLATE", isolate}}});
    EXPECT_EQ(run.status, 101) << run.err;
    EXPECT_EQ(run.err, "error: the report failed (std::bad_alloc); the run stopped\n");
    EXPECT_EQ(run.out.find("test result:"), std::string::npos) << run.out;
  }
}

}  // namespace

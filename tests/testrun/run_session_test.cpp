// A process has one run session at a time: a run started while another is going on
// (a case calling the runner, say) is refused, and the next run after it goes ahead.

#include "testrun/session/run_session.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "testrun/runner.hpp"

namespace testrun = corvane::testrun;

namespace {

int list_cases() {
  const char* argv[] = {"suite", "--list"};
  return testrun::run_suite(2, argv, std::span<const testrun::CaseDescriptor>{});
}

TEST(RunSession, ASecondRunWhileOneIsOpenIsRefused) {
  {
    const std::unique_ptr<testrun::RunSession> session = testrun::RunSession::open(false);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(testrun::RunSession::active(), session.get());
    EXPECT_EQ(testrun::RunSession::open(false), nullptr);

    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = list_cases();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 101);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "error: " + std::string(testrun::RunSession::overlapping_run) + "\n");
    // The refused run leaves the open session as it was.
    EXPECT_EQ(testrun::RunSession::active(), session.get());
  }
  EXPECT_EQ(testrun::RunSession::active(), nullptr);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(list_cases(), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testrun::RunSession::active(), nullptr);
}

}  // namespace

// A process has one run session at a time: a run started while another is going on
// (a case calling the runner, say) is refused, and the next run after it goes ahead.
// What handlers read there outlives every run, and a report a handler claimed is
// finished before the run tears anything down.

#include "testrun/session/run_session.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "testrun/failures/crash_guard.hpp"
#include "testrun/runner.hpp"

namespace testrun = corvane::testrun;

namespace {

int list_cases() {
  const char* argv[] = {"suite", "--list"};
  return testrun::run_suite(2, argv, std::span<const testrun::CaseDescriptor>{});
}

TEST(RunSession, ASecondRunWhileOneIsOpenIsRefused) {
  {
    const testrun::SessionHold hold(false);
    testrun::RunSession* const session = hold.get();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(testrun::RunSession::active(), session);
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
    EXPECT_EQ(testrun::RunSession::active(), session);
  }
  EXPECT_EQ(testrun::RunSession::active(), nullptr);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(list_cases(), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testrun::RunSession::active(), nullptr);
}

// A handler may still hold the session when the run is over (it loaded the pointer
// just before): what it reads there is still the session, disarmed.
testrun::RunSession* seen_by_a_case = nullptr;

TEST(RunSession, WhatAHandlerReadsOutlivesTheRun) {
  testrun::CaseDescriptor descriptor;
  descriptor.name = "sees_the_session";
  descriptor.body = [] { seen_by_a_case = testrun::RunSession::active(); };
  const char* argv[] = {"suite", "--test-threads", "1"};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(testrun::run_suite(3, argv, std::span<const testrun::CaseDescriptor>(&descriptor, 1)),
            0);
  ::testing::internal::GetCapturedStdout();
  ASSERT_NE(seen_by_a_case, nullptr);
  EXPECT_EQ(testrun::RunSession::active(), nullptr);
  EXPECT_FALSE(seen_by_a_case->hooks_armed.load());
  EXPECT_EQ(seen_by_a_case->claim_report(), testrun::Claim::NoGuard);
  EXPECT_EQ(seen_by_a_case->cases.case_places(), 1U);
}

// A handler that claimed the report while the hooks were armed is still writing it when
// the run comes to tear its guard down: the teardown waits for the end of the process
// that the handler brings, and nothing is taken from under the report.
TEST(RunSessionDeathTest, TheGuardsEndWaitsForAReportClaimedBeforeIt) {
  EXPECT_EXIT(
      {
        const testrun::SessionHold hold(false);
        testrun::RunSession& session = *hold.get();
        std::optional<testrun::CrashGuard> guard;
        guard.emplace(session, 1, testrun::ReportAudience::Console, 2);
        std::atomic<bool> claimed{false};
        std::thread reporter([&] {
          if (session.claim_report() != testrun::Claim::Granted) ::_exit(3);
          claimed.store(true);
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          static_cast<void>(::write(2, "the report is whole\n", 20));
          ::_exit(7);
        });
        while (!claimed.load()) std::this_thread::yield();
        guard.reset();
        static_cast<void>(::write(2, "torn down\n", 10));
        ::_exit(0);
      },
      ::testing::ExitedWithCode(7), "^the report is whole\n$");
}

}  // namespace

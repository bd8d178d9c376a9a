// The crash guard's report names the case that was running when the process went down,
// whichever of the guard's places the case took and whatever the other place holds.

#include "testrun/failures/crash_guard.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

namespace testrun = corvane::testrun;

namespace {

// Two cases at once, as two threads run them: the one still running takes the first
// place or the second, and the other one has ended and left its place free. The
// places are taken in order, so one thread can stand for both.
TEST(CrashGuardDeathTest, NamesTheRunningCaseInEitherPlaceAfterTheOtherEnded) {
  testrun::CaseDescriptor running;
  running.name = "still_running";
  testrun::CaseDescriptor ended;
  ended.name = "ended_first";
  for (const bool running_first : {true, false}) {
    SCOPED_TRACE(running_first ? "running in the first place" : "running in the second place");
    EXPECT_EXIT(
        {
          const testrun::SessionHold hold(false);
          testrun::RunSession* const session = hold.get();
          const testrun::CrashGuard guard(*session, 2, testrun::ReportAudience::Console, 2);
          std::optional<testrun::CaseThreadMark> first;
          std::optional<testrun::CaseThreadMark> second;
          first.emplace(running_first ? running : ended, nullptr);
          second.emplace(running_first ? ended : running, nullptr);
          (running_first ? second : first).reset();
          std::abort();
        },
        ::testing::KilledBySignal(SIGABRT),
        "\nerror: signal 6 \\(Aborted\\) ended the process while these cases were "
        "running:\n    still_running\n$");
  }
}

}  // namespace

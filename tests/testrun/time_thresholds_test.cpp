// Each kind of case is judged by the thresholds of its own variable, from the
// environment to the failure that --ensure-time makes of a slow case.

#include "testrun/timing/time_thresholds.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include "testrun/scheduling/ensure_time.hpp"

namespace testrun = corvane::testrun;

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using testrun::CaseKind;
using testrun::TimeLevel;

struct KindRow {
  CaseKind kind;
  milliseconds warning;
  milliseconds critical;
  std::string_view message;  // of a case 1 ms past its critical time
};

TEST(TimeThresholds, EachKindIsJudgedByItsOwnVariable) {
  // No two kinds share a threshold, so a kind judged by another's variable shows.
  ::setenv("TESTRUN_UNIT_TIME", "10,20", 1);
  ::setenv("TESTRUN_INTEGRATION_TIME", "30,40", 1);
  ::setenv("TESTRUN_DOC_TIME", "50,60", 1);
  const auto read = testrun::read_time_thresholds(testrun::read_environment());
  ::unsetenv("TESTRUN_UNIT_TIME");
  ::unsetenv("TESTRUN_INTEGRATION_TIME");
  ::unsetenv("TESTRUN_DOC_TIME");
  ASSERT_TRUE(std::holds_alternative<testrun::TimeThresholds>(read));
  const auto& thresholds = std::get<testrun::TimeThresholds>(read);

  const KindRow rows[] = {
      {CaseKind::Unit, milliseconds(10), milliseconds(20),
       "the case took 0.021s, past the critical time of 20ms for unit cases"},
      {CaseKind::Unknown, milliseconds(10), milliseconds(20),
       "the case took 0.021s, past the critical time of 20ms for unit cases"},
      {CaseKind::Integration, milliseconds(30), milliseconds(40),
       "the case took 0.041s, past the critical time of 40ms for integration cases"},
      {CaseKind::Document, milliseconds(50), milliseconds(60),
       "the case took 0.061s, past the critical time of 60ms for documentation cases"},
  };
  for (const KindRow& row : rows) {
    SCOPED_TRACE(row.message);
    // A time reaches a level only strictly past its threshold.
    EXPECT_EQ(thresholds.judge(row.kind, row.warning), TimeLevel::Normal);
    EXPECT_EQ(thresholds.judge(row.kind, row.warning + microseconds(1)), TimeLevel::Warning);
    EXPECT_EQ(thresholds.judge(row.kind, row.critical), TimeLevel::Warning);
    EXPECT_EQ(thresholds.judge(row.kind, row.critical + microseconds(1)), TimeLevel::Critical);

    testrun::CaseDescriptor descriptor;
    descriptor.name = "timed";
    descriptor.kind = row.kind;
    testrun::CaseFinished at_critical;
    at_critical.descriptor = &descriptor;
    at_critical.elapsed = row.critical;
    testrun::ensure_time(at_critical, thresholds, true);
    EXPECT_EQ(at_critical.outcome, testrun::CaseOutcome::Passed);

    testrun::CaseFinished past = at_critical;
    past.elapsed = row.critical + milliseconds(1);
    testrun::ensure_time(past, thresholds, true);
    EXPECT_EQ(past.outcome, testrun::CaseOutcome::Failed);
    ASSERT_TRUE(past.failure.has_value());
    EXPECT_EQ(past.failure->message, row.message);
    EXPECT_EQ(past.output.text(), "\nerror: " + std::string(row.message) + "\n");
  }
}

}  // namespace

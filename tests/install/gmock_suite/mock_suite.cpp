// A mock whose expectation is unmet fails its case with GoogleMock's text; one used as
// expected, and a GoogleMock matcher that holds, pass.

#include <vector>

#include "testrun/gmock.hpp"
#include "testrun/testrun.hpp"

namespace {

struct Clock {
  virtual ~Clock() = default;
  virtual int now() = 0;
};

struct MockClock : Clock {
  MOCK_METHOD(int, now, (), (override));
};

}  // namespace

TESTRUN_CASE(reads_the_clock_once) {
  MockClock clock;
  EXPECT_CALL(clock, now()).WillOnce(::testing::Return(5));
  testrun::check_eq(clock.now(), 5);
  testrun::check_that(std::vector<int>{1, 2}, ::testing::ElementsAre(1, ::testing::Gt(1)));
}

TESTRUN_CASE(never_reads_the_clock) {
  MockClock clock;
  EXPECT_CALL(clock, now());
}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }

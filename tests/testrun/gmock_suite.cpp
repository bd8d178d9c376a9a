// A suite that keeps its GoogleMock matchers and mocks: a matcher that fails, a mock
// whose expectation is unmet when it is destroyed, an unexpected call on a strict mock
// and one on a helper thread, each failing its own case with GoogleMock's text, and a
// mock used as it should be, passing.

#include <vector>

#include "testrun/gmock.hpp"
#include "testrun/testrun.hpp"

namespace {

struct Bus {
  virtual ~Bus() = default;
  virtual void send(int to) = 0;
};

struct MockBus : Bus {
  MOCK_METHOD(void, send, (int to), (override));
};

}  // namespace

TESTRUN_CASE(a_gmock_matcher_fails) {
  const std::vector<int> ids = {1, 3};
  testrun::check_that(ids, ::testing::ElementsAre(1, 2));  // mock: matcher
}

TESTRUN_CASE(an_expected_call_is_unmet) {
  MockBus bus;
  EXPECT_CALL(bus, send(2));  // mock: unmet
}

TESTRUN_CASE(an_unexpected_call) {
  ::testing::StrictMock<MockBus> bus;
  bus.send(5);
  testrun::check_eq(1, 1);
}

TESTRUN_CASE(an_unexpected_call_on_a_helper) {
  ::testing::StrictMock<MockBus> bus;
  testrun::HelperThread helper([&] { bus.send(7); });
  helper.join();
}

TESTRUN_CASE(a_mock_used_as_expected) {
  MockBus bus;
  EXPECT_CALL(bus, send(2)).Times(2);
  bus.send(2);
  bus.send(2);
  testrun::check_that(std::vector<int>{1, 2}, ::testing::ElementsAre(1, ::testing::Gt(1)));
  testrun::check_that(3, ::testing::AllOf(::testing::Lt(4), ::testing::Gt(2)));
}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }

// GoogleMock's matchers and mocks in a testrun suite: each failure fails the case it
// happens in, with GoogleMock's own text in that case's block and at its own place, and
// nothing of GoogleMock's printer reaches the console.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "marked_line.hpp"
#include "support/subprocess.hpp"

namespace {

using test_support::Finished;

Finished suite(std::vector<std::string> args) {
  args.insert(args.begin(), TESTRUN_GMOCK_SUITE_PATH);
  return test_support::run_process({.argv = std::move(args), .environment = {}});
}

// "gmock_suite.cpp:LINE:" of the line marked "// mock: MARKER".
std::string place(std::string_view marker) {
  const int number =
      testrun_tests::marked_line(TESTRUN_GMOCK_SUITE_SOURCE, "// mock: ", marker).number;
  return number == 0 ? "no such line" : "gmock_suite.cpp:" + std::to_string(number) + ":";
}

TEST(Gmock, EachFailureFailsItsOwnCaseWithGoogleMocksText) {
  const Finished run = suite({"--test-threads", "1"});
  EXPECT_EQ(run.status, 101) << run.err;
  for (const std::string_view line :
       {"test a_gmock_matcher_fails ... FAILED\n", "test an_expected_call_is_unmet ... FAILED\n",
        "test an_unexpected_call ... FAILED\n", "test an_unexpected_call_on_a_helper ... FAILED\n",
        "test a_mock_used_as_expected ... ok\n",
        "test result: FAILED. 1 passed; 4 failed; 0 ignored;"}) {
    EXPECT_EQ(test_support::overlapping_occurrences(run.out, line), 1u) << line << "\nin:\n"
                                                                        << run.out;
  }
  struct Piece {
    std::string_view name;
    std::string text;
  };
  const Piece pieces[] = {
      {"matcher",
       "   value: { 1, 3 }\n  should: be a value that has 2 elements where\n"
       "          element #0 is equal to 1,\n          element #1 is equal to 2\n"
       "     but: whose element #1 doesn't match"},
      {"unmet", place("unmet") +
                    "1:\nActual function call count doesn't match "
                    "EXPECT_CALL(bus, send(2))...\n         Expected: to be called "
                    "once\n           Actual: never called - unsatisfied and active\n"},
      {"unexpected",
       "Uninteresting mock function call - returning directly.\n    Function call: "
       "send(5)\n"},
      {"on a helper", "    Function call: send(7)\n"},
  };
  for (const Piece& piece : pieces)
    EXPECT_EQ(test_support::overlapping_occurrences(run.out, piece.text), 1u)
        << piece.name << "\nin:\n"
        << run.out;
  // GoogleMock's own printer of failures is gone.
  EXPECT_EQ(test_support::overlapping_occurrences(run.out, "Failure\n"), 0u) << run.out;
  EXPECT_EQ(run.out.find("[  FAILED  ]"), std::string::npos) << run.out;
}

}  // namespace

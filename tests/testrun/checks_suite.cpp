// A suite on the public face that fails and skips on purpose: one case per failure block
// of the matchers, the context, the throwing checks and the floating comparisons, and
// cases that skip themselves, well and too late. Each check sits on a line of its own,
// marked, so that the test reading its block can tell where it stands.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "testrun/matchers.hpp"
#include "testrun/testrun.hpp"

TESTRUN_CASE(a_matcher_fails) {
  const std::vector<std::string> words = {"send", "poll"};
  testrun::check_that(words, testrun::elements_are("send", "ring"));  // block: matcher
}

TESTRUN_CASE(a_context_is_shown) {
  const int x = 3;
  const std::string y = "poll";
  TESTRUN_CAPTURE(x, y);
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const testrun::note trying("attempt ", attempt, " of ", 3);
    testrun::check_lt(attempt * x, 6);  // block: context
  }
}

TESTRUN_CASE(a_helper_has_a_context_of_its_own) {
  const testrun::note case_note("on the case's thread");
  testrun::HelperThread helper([] {
    const testrun::note helper_note("on the helper");
    testrun::expect_eq(1, 2);  // block: helper
  });
  helper.join();
}

TESTRUN_CASE(a_thrown_what_does_not_match) {
  testrun::check_throws_with<std::out_of_range>(  // block: what
      [] { throw std::out_of_range("index 4"); }, testrun::contains("index 5"));
}

TESTRUN_CASE(a_thrown_exception_is_inspected) {
  const auto thrown =
      testrun::check_throws<std::out_of_range>([] { throw std::out_of_range("index 4"); });
  testrun::check_eq(std::string_view(thrown->what()), "index 5");  // block: inspected
}

TESTRUN_CASE(not_near_relative) {
  testrun::check_that(1.2, testrun::near_relative(1.0, 0.1));  // block: relative
}

TESTRUN_CASE(not_within_ulps) {
  testrun::check_that(0.1 + 0.2, testrun::within_ulps(0.3, 0));  // block: ulps
}

TESTRUN_CASE(two_checks_on_one_line) {
  testrun::expect_eq(1 + 1, 2), testrun::expect_eq(2 + 2, 5);  // block: one line
}

TESTRUN_CASE(skips_at_run_time) {
  testrun::skip("no network here");
  std::puts("never reached");
}

TESTRUN_CASE(skips_without_a_reason) { testrun::skip(); }

struct NeedsADevice {
  NeedsADevice() { testrun::skip("no device"); }
};
TESTRUN_FIXTURE_CASE(NeedsADevice, skips_in_its_fixture) { std::puts("never reached"); }

TESTRUN_CASE(skips_after_a_failed_expectation) {
  testrun::expect_eq(1, 2);  // block: before the skip
  testrun::skip("too late");
}

TESTRUN_CASE(skips_on_a_helper) {
  testrun::HelperThread helper([] { testrun::skip("not here"); });
  helper.join();
}

// A copy made by fork() that skips ends as one that returned, at once and without the
// heap, and the case that made it goes on.
TESTRUN_CASE(a_forked_copy_that_skips_ends_as_one_that_returned) {
  const pid_t child = ::fork();
  testrun::check_ge(child, 0, "fork");
  if (child == 0) {
    testrun::skip("in the copy");
    ::_exit(3);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) testrun::fail("waitpid failed");
  }
  testrun::check(WIFEXITED(status), "the copy ended by itself");
  testrun::check_eq(WEXITSTATUS(status), 0);
}

TESTRUN_CASE(passes) { testrun::check_that(3, testrun::gt(2)); }

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }

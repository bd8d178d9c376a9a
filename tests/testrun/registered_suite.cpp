// A suite written on the runner's public face alone: cases that register themselves,
// from two files and in no order, and each kind of check failing once. A failing check
// ends with a comment naming its case, which is how the test finds the check's place.

#include <cstddef>
#include <ostream>
#include <string>

#include "testrun/testrun.hpp"

namespace {

struct Point {
  int x;
  int y;
  friend bool operator==(const Point&, const Point&) = default;
};

std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.x << ", " << point.y << ")";
}

// Comparable but with no text form.
struct Opaque {
  int a;
  int b;
  friend bool operator==(const Opaque&, const Opaque&) = default;
};

}  // namespace

TESTRUN_CASE(zeta_every_check_holds) {
  testrun::check(true);
  testrun::check_eq(std::size_t{3}, 3);
  testrun::check_eq(Point{1, 2}, Point{1, 2});
  testrun::check_ne("a", std::string("b"));
  TESTRUN_CHECK(2 + 2 == 4);
}

TESTRUN_CASE(eq_fails) {
  testrun::check_eq(2 + 2, 5);  // eq_fails
}

TESTRUN_CASE(eq_text_fails) {
  const std::string written = "a\tb";
  testrun::check_eq(written, "a b");  // eq_text_fails
}

TESTRUN_CASE(ne_fails) {
  testrun::check_ne(Point{1, 2}, Point{1, 2});  // ne_fails
}

TESTRUN_CASE(check_fails) {
  testrun::check(1 > 2);  // check_fails
}

TESTRUN_CASE(macro_check_fails) {
  TESTRUN_CHECK(1 + 1 == 3);  // macro_check_fails
}

TESTRUN_CASE(fail_fails) {
  testrun::fail("stopped on purpose");  // fail_fails
}

TESTRUN_CASE(unprintable_fails) {
  testrun::check_ne(Opaque{1, 2}, Opaque{1, 2});  // unprintable_fails
}

TESTRUN_CASE(helper_fails) {
  testrun::HelperThread helper([] {
    testrun::check_eq(1, 2);  // helper_fails
  });
  helper.join();
}

TESTRUN_CASE(ignored_with_reason, testrun::ignored("waits for a fix")) {
  testrun::fail("an ignored case ran");
}

TESTRUN_CASE(expected_to_fail_with_text, testrun::expected_to_fail("left: 4")) {
  testrun::check_eq(4, 5);
}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }

// What each check says when it does not hold, and that it holds when it should. Outside
// a run a check that fails throws its failure, which these tests catch and read.

#include "testrun/checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "failure_message.hpp"
#include "testrun/files/call_text.hpp"

namespace testrun = corvane::testrun;

namespace {

using corvane::testrun::fixtures::failure_of;
using corvane::testrun::fixtures::whole_failure_of;

// Feeds the checks values that fail or hold and compares the resulting text with what is expected,
// row by row. Three of the tests share this row type: its callable goes to failure_of, or to
// whole_failure_of where the quoted source text matters too, and the returned string must equal
// the row's message exactly. A check that does not fail yields "held", so passing and failing
// checks go through the same comparison. The last test has rows of its own and calls the source
// text lookup directly, with positions chosen by hand.
struct Row {
  std::string_view name;
  // Wrapped in a callable so that the check runs inside the helper that catches its failure, not
  // while the table is being built.
  std::function<void()> check;
  std::string_view message;
};

// Comparisons with NaN are false, so a NaN difference is never within a tolerance, however wide,
// and two NaNs are not near each other.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Subtracting an infinity from itself gives NaN, so equal infinities cannot be accepted on their
// difference alone. Infinities of opposite signs differ by infinity, which exceeds a finite
// tolerance.
constexpr double inf = std::numeric_limits<double>::infinity();

// The messages are compared whole, spaces included, since the labels are padded to line up their
// colons. A caller's message comes directly under the headline, with each of its lines indented.
TEST(Checks, EachSaysWhatDidNotHold) {
  // Comparisons go by mathematical value: under the built-in conversion -1 >= 0u would be true,
  // because -1 becomes the largest unsigned value, yet here it has to fail. Similarly, 0.1f is
  // shown as the double it widens to, 0.10000000149011612, which explains why it differs from 0.1.
  const Row rows[] = {
      {"lt", [] { testrun::check_lt(3, 2); },
       "assertion `left < right` failed\n  left: 3\n right: 2"},
      {"lt equal", [] { testrun::check_lt(2, 2); },
       "assertion `left < right` failed\n  left: 2\n right: 2"},
      {"le", [] { testrun::check_le(std::string("b"), "a"); },
       "assertion `left <= right` failed\n  left: \"b\"\n right: \"a\""},
      {"gt", [] { testrun::check_gt(1u, 2); },
       "assertion `left > right` failed\n  left: 1\n right: 2"},
      {"ge signedness", [] { testrun::check_ge(-1, 0u); },
       "assertion `left >= right` failed\n  left: -1\n right: 0"},
      {"eq with a message", [] { testrun::check_eq(1, 2, "after the split"); },
       "assertion `left == right` failed\n  after the split\n  left: 1\n right: 2"},
      {"ne with a message of two lines", [] { testrun::check_ne(1, 1, "one\ntwo"); },
       "assertion `left != right` failed\n  one\n  two\n  left: 1\n right: 1"},
      {"eq float against double", [] { testrun::check_eq(0.1f, 0.1); },
       "assertion `left == right` failed\n  left: 0.10000000149011612\n right: 0.1"},
      {"eq vectors",
       [] {
         // Both vectors are shown in full, although only their second elements differ.
         testrun::check_eq(std::vector<int>{1, 2}, std::vector<int>{1, 3});
       },
       "assertion `left == right` failed\n  left: { 1, 2 }\n right: { 1, 3 }"},
      {"eq of values that show alike",
       [] {
         // A type that can be compared but not printed. Both sides show the same placeholder text,
         // so the message needs its extra line to explain the failure.
         struct Opaque {
           int a;
           bool operator==(const Opaque& other) const { return a == other.a; }
         };
         testrun::check_eq(Opaque{1}, Opaque{2});
       },
       "assertion `left == right` failed\n  left: <unprintable 4-byte value>\n right: <unprintable "
       "4-byte value>\n  the two sides differ, though their texts are alike"},
      {"check with a message", [] { testrun::check(false, "no perch"); },
       "assertion failed\n  no perch"},
      {"near", [] { testrun::check_near(1.0, 1.5, 0.25); },
       "assertion `|left - right| <= tolerance` failed\n      left: 1\n     right: 1.5\n"
       "difference: 0.5\n tolerance: 0.25"},
      {"near with a message", [] { testrun::check_near(2, 1, 0, "counts"); },
       "assertion `|left - right| <= tolerance` failed\n  counts\n      left: 2\n     right: 1\n"
       "difference: 1\n tolerance: 0"},
      {"near NaN", [] { testrun::check_near(nan, nan, 1.0); },
       "assertion `|left - right| <= tolerance` failed\n      left: nan\n     right: nan\n"
       "difference: nan\n tolerance: 1"},
      {"near infinities of two signs", [] { testrun::check_near(inf, -inf, 1.0); },
       "assertion `|left - right| <= tolerance` failed\n      left: inf\n     right: -inf\n"
       "difference: inf\n tolerance: 1"},
      // Whole numbers as whole numbers: a double holds neither side exactly.
      {"near 64-bit numbers one apart",
       [] {
         // As doubles both numbers would round to 2 to the power 64, their difference would be 0
         // and the check would hold even with a tolerance of 0. The expected difference of 1 needs
         // integer arithmetic.
         testrun::check_near(std::numeric_limits<std::uint64_t>::max(),
                             std::numeric_limits<std::uint64_t>::max() - 1, 0);
       },
       "assertion `|left - right| <= tolerance` failed\n      left: 18446744073709551615\n"
       "     right: 18446744073709551614\ndifference: 1\n tolerance: 0"},
      {"near whole numbers, a tolerance with a fraction", [] { testrun::check_near(10, 13, 2.5); },
       "assertion `|left - right| <= tolerance` failed\n      left: 10\n     right: 13\n"
       "difference: 3\n tolerance: 2.5"},
      {"near whole numbers, a negative tolerance",
       [] { testrun::check_near(std::int64_t{-3}, std::uint64_t{4}, -1); },
       "assertion `|left - right| <= tolerance` failed\n      left: -3\n     right: 4\n"
       "difference: 7\n tolerance: -1"},
      {"throws nothing", [] { testrun::check_throws<std::out_of_range>([] {}); },
       "assertion `throws std::out_of_range` failed\n  nothing was thrown"},
      {"throws another type",
       [] {
         // Both types derive from std::logic_error but neither from the other, so the thrown one
         // does not count as the expected one. The message names the type actually thrown and
         // quotes its text.
         testrun::check_throws<std::out_of_range>([] { throw std::invalid_argument("bad digit"); });
       },
       "assertion `throws std::out_of_range` failed\n  thrown instead: std::invalid_argument(\"bad "
       "digit\")"},
      {"throws a base of the expected type",
       [] { testrun::check_throws<std::out_of_range>([] { throw std::logic_error("base"); }); },
       "assertion `throws std::out_of_range` failed\n  thrown instead: std::logic_error(\"base\")"},
      {"throws a non-exception", [] { testrun::check_throws<std::exception>([] { throw 42; }); },
       "assertion `throws std::exception` failed\n  thrown instead: int"},
      {"throws anything, nothing thrown", [] { testrun::check_throws([] {}, "the parse"); },
       "assertion `throws an exception` failed\n  the parse\n  nothing was thrown"},
      {"nothrow", [] { testrun::check_nothrow([] { throw std::runtime_error("disk \"full\""); }); },
       "assertion `does not throw` failed\n  thrown: std::runtime_error(\"disk \\\"full\\\"\")"},
      // A failing check inside the callable is the case's failure, never "what was thrown".
      {"throws, a check inside fails",
       [] { testrun::check_throws([] { testrun::check_eq(1, 2); }); },
       "assertion `left == right` failed\n  left: 1\n right: 2"},
      {"nothrow, a check inside fails",
       [] { testrun::check_nothrow([] { testrun::check(false); }); }, "assertion failed"},
  };
  // A mismatch does not end the loop, so one run reports all the rows that differ, each by its
  // name.
  for (const Row& row : rows) EXPECT_EQ(failure_of(row.check), row.message) << row.name;
}

// The counterpart of the failing rows, with the limits included: a difference of exactly 0.5 is
// within a tolerance of 0.5. Across signedness, -1 and 1u are 2 apart, which is within 2.5, while
// unsigned arithmetic would make the gap huge. A derived exception satisfies a check for its base,
// though the reverse fails in the test above.
TEST(Checks, HoldWhenTheyShould) {
  const Row rows[] = {
      {"lt", [] { testrun::check_lt(std::size_t{1}, 2); }, "held"},
      {"le", [] { testrun::check_le(2, 2u); }, "held"},
      {"gt texts", [] { testrun::check_gt("b", std::string("a")); }, "held"},
      {"ge", [] { testrun::check_ge(2.0, 2); }, "held"},
      {"near within", [] { testrun::check_near(1.0, 1.1, 0.2); }, "held"},
      {"near at the tolerance", [] { testrun::check_near(1.0, 1.5, 0.5); }, "held"},
      {"near equal infinities", [] { testrun::check_near(inf, inf, 0.0); }, "held"},
      {"near timestamps 900 ns apart",
       [] {
         // Doubles of this size are 256 apart, so a difference of 900 taken between doubles would
         // come out as 768 or 1024, and 1024 exceeds the tolerance. Only whole-number arithmetic
         // settles it reliably.
         constexpr std::int64_t at = 1'767'225'600'123'456'789;
         testrun::check_near(at, at + 900, 1000);
       },
       "held"},
      {"near the widest span of 64-bit signed numbers",
       [] {
         // The span is 2 to the power 64 minus 1, which overflows a signed 64-bit subtraction but
         // fits the unsigned type exactly. The tolerance is that same number, so the check holds
         // with nothing to spare.
         testrun::check_near(std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max(),
                             std::numeric_limits<std::uint64_t>::max());
       },
       "held"},
      {"near whole numbers across signedness", [] { testrun::check_near(-1, 1u, 2.5); }, "held"},
      {"throws the type",
       [] { testrun::check_throws<std::out_of_range>([] { throw std::out_of_range("x"); }); },
       "held"},
      {"throws a derived type",
       [] { testrun::check_throws<std::logic_error>([] { throw std::out_of_range("x"); }); },
       "held"},
      {"throws anything", [] { testrun::check_throws([] { throw 1; }); }, "held"},
      {"nothrow", [] { testrun::check_nothrow([] {}); }, "held"},
      {"expect holds", [] { testrun::expect_eq(1, 1, "same"); }, "held"},
  };
  for (const Row& row : rows) EXPECT_EQ(failure_of(row.check), row.message) << row.name;
}

// Two checks on one line, told apart by their text; a check written over three lines
// shown on one; TESTRUN_CHECK, whose condition is the text already, not quoted twice.
TEST(Checks, AsWrittenShowsTheCheckFromItsLine) {
  // The expected text repeats the source of the lambda beside it, so editing a check here means
  // editing its message too. In the first row the first call holds and the second fails, so the
  // quoted text must be that of the second.
  const Row rows[] = {
      {"the first of two", [] { testrun::check_eq(1, 1), testrun::check_eq(2, 3, "second"); },
       "assertion `left == right` failed\n  second\n  left: 2\n right: 3\n"
       "  as written: testrun::check_eq(2, 3, \"second\")"},
      {"over three lines",
       [] {
         // The comment after the first argument and the line break are part of the test: the
         // quoted call drops the comment and joins the lines with one space.
         testrun::check_lt(std::string("b"),  // the larger
                           "a");
       },
       "assertion `left < right` failed\n  left: \"b\"\n right: \"a\"\n"
       "  as written: testrun::check_lt(std::string(\"b\"), \"a\")"},
      {"a template's arguments", [] { testrun::check_throws<std::out_of_range>([] {}); },
       "assertion `throws std::out_of_range` failed\n  nothing was thrown\n"
       "  as written: testrun::check_throws<std::out_of_range>([] {})"},
      {"the expression macro", [] { TESTRUN_CHECK(1 > 2); }, "assertion failed: 1 > 2"},
  };
  // Uses whole_failure_of because the rows expect the "as written" part, which the rows given to
  // failure_of do not contain.
  for (const Row& row : rows) EXPECT_EQ(whole_failure_of(row.check), row.message) << row.name;
}

// What a check's own position finds in a source text: the column is the call's name
// (clang) or its opening parenthesis (g++); anything else, nothing.
TEST(Checks, CallTextIsTheWholeCallOrNothing) {
  struct Text {
    std::string_view name;
    std::string_view source;
    // Both count from 1, and 0 means that no position is known.
    std::uint32_t line, column;
    // Empty when nothing should be found; a partial call is never an acceptable answer.
    std::string_view call;
  };
  // In "  check_eq(a, b);" the name starts at column 3 and its eight letters put the parenthesis
  // at column 11, and both must give the same call. From a parenthesis the lookup also has to
  // reach back over a qualifier: in the third row column 18 is the parenthesis and the answer
  // still starts with "testrun::". Parentheses inside literals and comments must not count towards
  // closing the call.
  const Text rows[] = {
      {"at the name", "  check_eq(a, b);\n", 1, 3, "check_eq(a, b)"},
      {"at the parenthesis", "  check_eq(a, b);\n", 1, 11, "check_eq(a, b)"},
      {"qualified, at the parenthesis", "x; testrun::check(ok);", 1, 18, "testrun::check(ok)"},
      {"a parenthesis in a literal", "check_eq(s, \")(\");", 1, 1, "check_eq(s, \")(\")"},
      {"a comment with a parenthesis", "check(a, // )\n b);", 1, 1, "check(a, b)"},
      {"on the second line", "int a;\ncheck(a);\n", 2, 1, "check(a)"},
      {"no call there", "  a = b + c;\n", 1, 3, ""},
      {"never closed", "check(a,\n", 1, 1, ""},
      {"past the line", "check(a);\n", 1, 40, ""},
      {"past the file", "check(a);\n", 3, 1, ""},
      {"no place", "check(a);\n", 0, 0, ""},
  };
  for (const Text& row : rows)
    EXPECT_EQ(testrun::call_text_in(row.source, row.line, row.column), row.call) << row.name;
  // This function takes a path instead of the text. A file that cannot be opened gives an empty
  // result, not an error.
  EXPECT_EQ(testrun::call_text("/no/such/file.cpp", 1, 1), "");
}

}  // namespace

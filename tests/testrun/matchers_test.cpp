// What each matcher says when a value fails it, that it holds when it should, the
// floating comparisons at their edges, the exception a throwing check hands back, and
// the context a failure carries. Outside a run a failing check throws its failure,
// which these tests catch and read.

#include "testrun/matchers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "failure_message.hpp"
#include "testrun/context.hpp"

namespace testrun = corvane::testrun;

namespace {

using corvane::testrun::fixtures::failure_of;

// One line of a test table. The loops pass check to failure_of and compare its whole result with
// message, which is the full failure text or "held" when the check doesn't fail; name only tells
// in the output which row went wrong.
struct Row {
  std::string_view name;
  std::function<void()> check;
  std::string message;
};

// Both vectors have static storage, so lambdas without a capture can read them. The expected texts
// spell out their elements: a change to 5 in numbers, for one, also changes the "element 2 is 5"
// row.
const std::vector<std::string> words = {"send", "poll"};
const std::vector<int> numbers = {1, 2, 5};

// A matcher of the suite's own, as the guide shows one.
struct IsEven {
  // These two members are all the checks ask of a matcher. With no reason of its own to give, its
  // failure text ends after the "should" line. The description is an infinitive, "be even",
  // because it is printed right after "should: ".
  bool matches(int value) const { return value % 2 == 0; }
  std::string describe() const { return "be even"; }
};

// Builds the text a failed check_that without a message gives. block("3", "be 4") yields the
// assertion line, then "   value: 3" and "  should: be 4"; the labels are padded so that their
// colons line up.
std::string block(std::string_view value, std::string_view should, std::string_view but = {}) {
  std::string text = "assertion `value matches` failed\n   value: " + std::string(value) +
                     "\n  should: " + std::string(should);
  // The third line stands only where the matcher explains the mismatch, as has_size does with "has
  // size 3". A row that leaves `but` out therefore also asserts that no such line is printed.
  if (!but.empty()) text += "\n     but: " + std::string(but);
  return text;
}

// The texts are compared whole, so wording, spacing and the way values are printed are all pinned
// here. A matcher nested in another lends its description to the outer sentence, as gt(5) does
// inside contains.
TEST(Matchers, EachSaysWhatTheValueShouldBeAndWhyItIsNot) {
  using namespace testrun;
  const std::string both = "{ \"send\", \"poll\" }";
  const Row rows[] = {
      {"equals", [] { check_that(3, equals(4)); }, block("3", "be 4")},
      {"a plain value", [] { check_that(std::string("a"), "b"); }, block("\"a\"", "be \"b\"")},
      {"lt", [] { check_that(3, lt(3)); }, block("3", "be less than 3")},
      {"le", [] { check_that(4u, le(3)); }, block("4", "be at most 3")},
      {"gt", [] { check_that(-1, gt(0u)); }, block("-1", "be greater than 0")},
      {"ge", [] { check_that(2.5, ge(3)); }, block("2.5", "be at least 3")},
      {"contains an element", [] { check_that(numbers, contains(3)); },
       block("{ 1, 2, 5 }", "contain 3")},
      {"contains a part of a text",
       [] { check_that(std::string_view("polling"), contains("send")); },
       block("\"polling\"", "contain \"send\"")},
      {"contains a text element", [&] { check_that(words, contains("ring")); },
       block(both, "contain \"ring\"")},
      {"contains an element that matches", [] { check_that(numbers, contains(gt(5))); },
       block("{ 1, 2, 5 }", "contain an element that should be greater than 5")},
      {"starts_with", [] { check_that("poll", starts_with("send")); },
       block("\"poll\"", "start with \"send\"")},
      {"ends_with", [] { check_that(std::string("poll"), ends_with("lk")); },
       block("\"poll\"", "end with \"lk\"")},
      {"matches the whole text", [] { check_that("abc", matches("a.")); },
       block("\"abc\"", "match the regular expression \"a.\"")},
      {"is_empty", [&] { check_that(words, is_empty()); }, block(both, "be empty", "has size 2")},
      {"has_size", [] { check_that(std::string("abc"), has_size(2)); },
       block("\"abc\"", "have size 2", "has size 3")},
      {"has_size of a matcher", [&] { check_that(words, has_size(gt(2))); },
       block(both, "have a size that should be greater than 2", "has size 2")},
      {"elements_are, an element", [&] { check_that(words, elements_are("send", "ring")); },
       block(both, "have 2 elements, element 0 to be \"send\" and element 1 to be \"ring\"",
             "element 1 is \"poll\"")},
      {"elements_are, the count", [&] { check_that(words, elements_are("send")); },
       block(both, "have 1 element, element 0 to be \"send\"", "has 2 elements")},
      {"elements_are, an element's own reason",
       [&] {
         // The outer vector has one element, { 1, 2 }, so the count is right and the inner
         // has_size(1) is what fails. Its reason, "has size 2", has to come through behind the
         // element's index and value.
         check_that(std::vector<std::vector<int>>{{1, 2}}, elements_are(has_size(1)));
       },
       block("{ { 1, 2 } }", "have 1 element, element 0 to have size 1",
             "element 0 is { 1, 2 }, which has size 2")},
      {"unordered_elements_are",
       [] {
         // Three elements meet three matchers, so the count can't be the reason. 2 takes one of
         // the twos and the first 1 takes the only one; the second 1 is left with a 2, which it
         // doesn't match.
         check_that(std::vector<int>{1, 2, 2}, unordered_elements_are(2, 1, 1));
       },
       block("{ 1, 2, 2 }",
             "have 3 elements in any order, one to be 2, one to be 1 and one to be 1",
             "no element is left to be 1")},
      {"each", [] { check_that(numbers, each(lt(3))); },
       block("{ 1, 2, 5 }", "have every element be less than 3", "element 2 is 5")},
      {"all_of", [] { check_that(5, all_of(gt(0), lt(3))); },
       block("5", "be greater than 0 and be less than 3", "fails to be less than 3")},
      {"any_of", [] { check_that(5, any_of(1, 2)); }, block("5", "be 1 or be 2")},
      {"not_", [] { check_that(3, not_(3)); }, block("3", "not be 3")},
      {"a matcher of the suite's own", [] { check_that(3, IsEven{}); }, block("3", "be even")},
      {"with a message", [] { check_that(3, 4, "the count"); },
       "assertion `value matches` failed\n  the count\n   value: 3\n  should: be 4"},
      {"near", [] { check_that(1.5, near(1.0, 0.25)); },
       block("1.5", "be within 0.25 of 1", "differs by 0.5")},
      {"near_relative", [] { check_that(1.2, near_relative(1.0, 0.1)); },
       block("1.2", "be within 0.1 times the larger magnitude of 1",
             "differs by 0.19999999999999996")},
      {"within_ulps", [] { check_that(0.1 + 0.2, within_ulps(0.3, 0)); },
       block("0.30000000000000004", "be within 0 ULPs of 0.3", "is 1 ULP away")},
      {"within_ulps NaN", [] { check_that(std::nan(""), within_ulps(std::nan(""), 4)); },
       block("nan", "be within 4 ULPs of nan", "NaN is near nothing")},
  };
  // EXPECT rather than ASSERT, so one wrong text doesn't hide the rows after it.
  for (const Row& row : rows) EXPECT_EQ(failure_of(row.check), row.message) << row.name;
}

// The counterpart of the table above: each row must come back as "held". It also covers the empty
// range, where elements_are() and each(0) hold because there is no element to fail them.
TEST(Matchers, HoldWhenTheyShould) {
  using namespace testrun;
  // The element type of this map is a pair with a const key, which is why the row that looks for
  // one spells out std::pair<const std::string, int>.
  const std::map<std::string, int> counts = {{"a", 1}};
  // A std::list has no indexing and no random access, so the matchers used on it must manage with
  // plain iteration and size().
  const std::list<int> listed = {3, 1, 2};
  const Row rows[] = {
      {"equals across signedness", [] { check_that(std::size_t{2}, equals(2)); }, "held"},
      {"contains a pair of a map",
       [&] { check_that(counts, contains(std::pair<const std::string, int>("a", 1))); }, "held"},
      {"contains in a list", [&] { check_that(listed, contains(2)); }, "held"},
      {"contains a part", [] { check_that("sending", contains("end")); }, "held"},
      {"matches all of it", [] { check_that("abc", matches("a.c")); }, "held"},
      {"is_empty text", [] { check_that(std::string(), is_empty()); }, "held"},
      {"has_size", [&] { check_that(listed, has_size(3)); }, "held"},
      {"elements_are", [&] { check_that(words, elements_are(starts_with("se"), "poll")); }, "held"},
      {"elements_are nothing", [] { check_that(std::vector<int>{}, elements_are()); }, "held"},
      // A greedy pairing would give 1 to gt(0) and find nothing left for 1.
      {"unordered, paired as a whole",
       [] {
         // The one pairing that works gives 2 to gt(0) and 1 to the matcher 1.
         check_that(std::vector<int>{1, 2}, unordered_elements_are(gt(0), 1));
       },
       "held"},
      {"each of nothing", [] { check_that(std::vector<int>{}, each(0)); }, "held"},
      {"any_of", [] { check_that(2, any_of(1, 2)); }, "held"},
      {"not_", [] { check_that(2, not_(lt(2))); }, "held"},
      {"a matcher of the suite's own", [] { check_that(4, IsEven{}); }, "held"},
      {"expect_that", [] { expect_that(1, 1); }, "held"},
  };
  for (const Row& row : rows) EXPECT_EQ(failure_of(row.check), row.message) << row.name;
}

TEST(Matchers, APatternThatDoesNotCompileMatchesNothingAndSaysWhy) {
  // The value is the same text as the broken pattern, so a fallback to comparing plain text would
  // wrongly hold. Only the start of the message is compared, since the reason after the
  // parenthesis may be worded differently by another library.
  const std::string message = failure_of([] { testrun::check_that("a[", testrun::matches("a[")); });
  EXPECT_TRUE(message.starts_with(
      block("\"a[\"", "match the regular expression \"a[\" (which is not one: ")))
      << message;
}

// Each type's own neighbours, through zero, the subnormals and the largest values.
template <class F>
void expect_ulps_of_type() {
  using limits = std::numeric_limits<F>;
  // At a power of two the spacing changes: the step from 1 up to the next value is twice the step
  // down to the one before. The count must be of representable values, not of distance.
  const F one = 1;
  const F above = std::nextafter(one, F(2));
  const F below = std::nextafter(one, F(0));
  EXPECT_EQ(testrun::detail::ulps_between(one, one), 0u);
  EXPECT_EQ(testrun::detail::ulps_between(one, above), 1u);
  EXPECT_EQ(testrun::detail::ulps_between(below, above), 2u);  // across a binade's edge
  // The two zeros compare equal and count as one value. That is also why the next line expects 2:
  // one step from the smallest subnormal to zero and one more to its negative.
  EXPECT_EQ(testrun::detail::ulps_between(F(0), -F(0)), 0u);
  EXPECT_EQ(testrun::detail::ulps_between(limits::denorm_min(), -limits::denorm_min()), 2u);
  // min() is the smallest normal value, so its neighbour towards zero is the largest subnormal;
  // the count must run on across that border without a gap.
  EXPECT_EQ(testrun::detail::ulps_between(limits::min(), std::nextafter(limits::min(), F(0))), 1u);
  EXPECT_EQ(testrun::detail::ulps_between(limits::max(), std::nextafter(limits::max(), F(0))), 1u);
  // For float and double the whole range is twice the way from zero to max() and still fits in 64
  // bits. With 64 or more mantissa digits, as in the x87 long double, it doesn't fit, and the
  // count must stop at UINT64_MAX instead of wrapping round to a small number.
  EXPECT_EQ(
      testrun::detail::ulps_between(-limits::max(), limits::max()),
      limits::digits < 64 ? 2 * (testrun::detail::ulps_between(F(0), limits::max())) : UINT64_MAX);

  using testrun::within_ulps;
  const F inf = limits::infinity();
  const F nan = limits::quiet_NaN();
  EXPECT_TRUE(within_ulps(one, 1).matches(above));
  // Two steps from one, so just past the tolerance of 1 that the line before meets exactly.
  EXPECT_FALSE(within_ulps(one, 1).matches(std::nextafter(above, F(2))));
  EXPECT_TRUE(within_ulps(inf, 0).matches(inf));
  // In the bit patterns of float and double, infinity comes right after max(), so a bare count
  // would call them one step apart. An infinity must match only itself, whatever the tolerance.
  EXPECT_FALSE(within_ulps(inf, 1000).matches(limits::max()));
  EXPECT_FALSE(within_ulps(-inf, 1000).matches(inf));
  EXPECT_FALSE(within_ulps(nan, 1000).matches(nan));
  // No count can exceed UINT64_MAX, so this tolerance would accept anything that is decided by the
  // count alone. NaN has to be ruled out separately.
  EXPECT_FALSE(within_ulps(one, UINT64_MAX).matches(nan));
}

TEST(Matchers, WithinUlpsCountsEachTypesOwnValues) {
  expect_ulps_of_type<float>();
  expect_ulps_of_type<double>();
  expect_ulps_of_type<long double>();
  // The expected value is taken in the value's own type: 0.1 as a float.
  EXPECT_TRUE(testrun::within_ulps(0.1, 0).matches(0.1f));
}

// The allowance is the factor times the larger of the two magnitudes, so the same 1e-6 permits
// about 1000 near 1e9 and about 1e-15 near 1e-9.
TEST(Matchers, NearRelativeScalesWithTheValuesAndNeverTakesNaN) {
  using testrun::near_relative;
  const double inf = std::numeric_limits<double>::infinity();
  // The larger magnitude is 1000001000, which allows 1000.001: a difference of 1000 is inside, and
  // the 1002 of the next line is outside.
  EXPECT_TRUE(near_relative(1e9, 1e-6).matches(1e9 + 1000));
  EXPECT_FALSE(near_relative(1e9, 1e-6).matches(1e9 + 1002));
  EXPECT_TRUE(near_relative(1e-9, 1e-6).matches(1e-9 + 1e-16));
  EXPECT_FALSE(near_relative(1e-9, 1e-6).matches(1e-9 + 1e-14));
  // Both the difference and the allowance are zero, so the bound itself must count as near.
  EXPECT_TRUE(near_relative(0.0, 0.0).matches(-0.0));
  // Infinity minus infinity is NaN, so equal infinities can't be recognised by their difference.
  EXPECT_TRUE(near_relative(inf, 1.0).matches(inf));
  // Here the difference and the allowance are both infinite, and a plain "at most" would hold;
  // opposite infinities must still be told apart.
  EXPECT_FALSE(near_relative(inf, 1.0).matches(-inf));
  EXPECT_FALSE(near_relative(std::nan(""), 1.0).matches(std::nan("")));
  EXPECT_FALSE(testrun::near(1.0, inf).matches(std::nan("")));
}

TEST(ThrowingChecks, HandBackWhatTheyCaughtUnsliced) {
  // The check names the base class while the thrown object is of a derived one, which is the case
  // where a copy made as std::logic_error would lose the derived part.
  const auto thrown =
      testrun::check_throws<std::logic_error>([] { throw std::out_of_range("index 4"); });
  EXPECT_STREQ(thrown->what(), "index 4");
  // The cast gives null if the object held is only a std::logic_error, so it proves that the whole
  // std::out_of_range was kept.
  EXPECT_NE(dynamic_cast<const std::out_of_range*>(&*thrown), nullptr);
  struct Code {
    int value;
  };
  // The type asked for needs no base class and no what(); the arrow reaches the members of the
  // thrown value itself.
  EXPECT_EQ(testrun::check_throws<Code>([] { throw Code{7}; })->value, 7);
}

// For an exception with what() the matcher is given that text, and for another type, such as int,
// the thrown value itself. The first line and the label of the message differ accordingly.
TEST(ThrowingChecks, WithAMatcherCheckWhatOrTheValue) {
  struct Code {
    int value;
    bool operator==(const Code& other) const { return value == other.value; }
  };
  const Row rows[] = {
      {"what() fails",
       [] {
         testrun::check_throws_with<std::out_of_range>([] { throw std::out_of_range("index 4"); },
                                                       testrun::contains("index 5"));
       },
       "assertion `what() matches` failed\n  what(): \"index 4\"\n  should: contain \"index 5\""},
      {"a value without what()",
       [] { testrun::check_throws_with<int>([] { throw 3; }, testrun::gt(5)); },
       "assertion `thrown value matches` failed\n  thrown: 3\n  should: be greater than 5"},
      {"nothing thrown", [] { testrun::check_throws_with<std::out_of_range>([] {}, "x"); },
       "assertion `throws std::out_of_range` failed\n  nothing was thrown"},
      {"what() holds",
       [] {
         // When the matcher holds, the exception is still handed back, so the case can go on to
         // examine it.
         const auto thrown = testrun::check_throws_with<std::runtime_error>(
             [] { throw std::runtime_error("disk full"); }, testrun::ends_with("full"));
         testrun::check_eq(std::string_view(thrown->what()), "disk full");
       },
       "held"},
  };
  for (const Row& row : rows) EXPECT_EQ(failure_of(row.check), row.message) << row.name;
}

TEST(ThrowingChecks, AnExpectationThatCaughtNothingHasNothingToRead) {
  // Outside a run an expectation stops as a check does; the empty value is what the
  // case would go on with.
  const testrun::Thrown<std::out_of_range> nothing;
  EXPECT_FALSE(nothing.has_value());
  // Reading through the empty value must end in a failure with its own message, not in access to
  // an object that isn't there.
  EXPECT_EQ(failure_of([&] { static_cast<void>(nothing->what()); }),
            "the exception is read, but nothing was thrown");
}

TEST(Context, EveryFailureInItsScopeShowsItInnermostLast) {
  const int x = 3;
  const std::string y = "poll";
  const std::string message = failure_of([&] {
    TESTRUN_CAPTURE(x, y, x + 1);
    for (int attempt = 1; attempt <= 2; ++attempt) {
      // The note needs a name: an unnamed temporary would be destroyed at the end of this
      // statement, before the check runs. In the first round 1 < 2 holds and the note goes with
      // that round, so the message shows only "attempt 2 of 2".
      const testrun::note trying("attempt ", attempt, " of ", 2);
      testrun::check_lt(attempt, 2);
    }
  });
  EXPECT_EQ(message,
            "assertion `left < right` failed\n  left: 2\n right: 2\ncontext:\n"
            "  x := 3, y := \"poll\", x + 1 := 4\n  attempt 2 of 2");
  // Gone with its scope.
  EXPECT_EQ(failure_of([] { testrun::fail("plain"); }), "plain");
}

TEST(Context, ShowsValuesAsTheyAreAtTheFailure) {
  int count = 1;
  const std::string message = failure_of([&] {
    TESTRUN_CAPTURE(count);
    const testrun::note lines("two\nlines");
    // Changed after the capture, yet the message shows 5: TESTRUN_CAPTURE reads the variable when
    // the failure is made, not where the macro stands.
    count = 5;
    testrun::fail("stopped");
  });
  // The second line of a note is indented two further than its first, so that it doesn't look like
  // an entry of its own.
  EXPECT_EQ(message, "stopped\ncontext:\n  count := 5\n  two\n    lines");
}

TEST(Context, NamesSplitAsThePreprocessorSplitsThem) {
  const auto pick = [](int a, int b) { return a + b; };
  const std::string message = failure_of([&] {
    // Three commas but only two values: the one between the parentheses and the one inside the
    // string literal must not split a name. Cutting at each comma would give four names and pair
    // them with the wrong values.
    TESTRUN_CAPTURE(pick(1, 2), ",");
    testrun::fail("stopped");
  });
  EXPECT_EQ(message, "stopped\ncontext:\n  pick(1, 2) := 3, \",\" := \",\"");
}

}  // namespace

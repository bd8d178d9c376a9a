#pragma once
// The checks a case is written with. A `check_*` that does not hold stops the case the
// way `fail` does; an `expect_*` records the failure the way `record_failure` does and
// lets the case go on. Either is reported at the check's own line and column, with the
// check as its source file writes it when the file can be read, and takes an optional
// message after its operands, shown under the assertion.

#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "testrun/case.hpp"
#include "testrun/value_text.hpp"

namespace corvane::testrun {
namespace detail {

/// What a check does when it does not hold.
enum class OnFailure : unsigned char { Stop, Continue };

/// True in a copy of the runner made by fork() inside a case, where a failure's text is
/// put together without the heap.
bool in_forked_copy();

/// Stops the case or records the failure, as `policy` says.
void report_failure(OnFailure policy, std::string_view message, SourcePosition where);

/// "assertion `<assertion>` failed", the message under it, then both sides.
void fail_comparison(OnFailure policy, std::string_view assertion, std::string_view left,
                     std::string_view right, std::string_view message, SourcePosition where);
/// "assertion failed", followed by `expression` when there is one, and the message.
void fail_check(OnFailure policy, std::string_view expression, std::string_view message,
                SourcePosition where);
/// Both sides, their difference and the tolerance.
void fail_near(OnFailure policy, std::string_view left, std::string_view right,
               std::string_view difference, std::string_view tolerance, std::string_view message,
               SourcePosition where);
/// What was thrown, under `thrown_label` ("thrown instead"), or that nothing was
/// (`thrown` empty).
void fail_throws(OnFailure policy, std::string_view assertion, std::string_view thrown_label,
                 std::string_view thrown, std::string_view message, SourcePosition where);
/// The exception being handled, inside a `catch`: its type and, for a
/// `std::exception`, its `what()`: `std::out_of_range("index 4")`.
std::string current_exception_text();
/// A type's name as the source spells it, where the platform can tell.
std::string type_name(const std::type_info& type);

/// What `TESTRUN_CHECK` expands to.
inline void check_expression(bool holds, std::string_view expression, SourcePosition where) {
  if (!holds) fail_check(OnFailure::Stop, expression, {}, where);
}

/// Whole numbers other than `bool` and the character types: compared by value, so that
/// `check_eq(items.size(), 3)` neither warns nor goes wrong on signedness.
template <class T>
concept whole_number =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

/// Whether the two sides are equal. Two texts compare as text, two character pointers
/// included: comparing their addresses is never what a check means.
template <class L, class R>
constexpr bool equal(const L& left, const R& right) {
  if constexpr (whole_number<L> && whole_number<R>) {
    return std::cmp_equal(left, right);
  } else if constexpr (text_like<L> && text_like<R>) {
    if (is_null_text(left) || is_null_text(right)) return is_null_text(left) && is_null_text(right);
    return std::string_view(left) == std::string_view(right);
  } else {
    return static_cast<bool>(left == right);
  }
}

/// Whether `left` orders before `right`, with the same rules as `equal`.
template <class L, class R>
constexpr bool less(const L& left, const R& right) {
  if constexpr (whole_number<L> && whole_number<R>) {
    return std::cmp_less(left, right);
  } else if constexpr (text_like<L> && text_like<R>) {
    // No text at all orders before every text, the empty one included.
    if (is_null_text(left) || is_null_text(right))
      return !is_null_text(left) ? false : !is_null_text(right);
    return std::string_view(left) < std::string_view(right);
  } else {
    return static_cast<bool>(left < right);
  }
}

struct Equal {
  static constexpr std::string_view assertion = "left == right";
  template <class L, class R>
  static constexpr bool holds(const L& left, const R& right) {
    return equal(left, right);
  }
};
struct NotEqual {
  static constexpr std::string_view assertion = "left != right";
  template <class L, class R>
  static constexpr bool holds(const L& left, const R& right) {
    return !equal(left, right);
  }
};
struct Less {
  static constexpr std::string_view assertion = "left < right";
  template <class L, class R>
  static constexpr bool holds(const L& left, const R& right) {
    return less(left, right);
  }
};
struct LessEqual {
  static constexpr std::string_view assertion = "left <= right";
  template <class L, class R>
  static constexpr bool holds(const L& left, const R& right) {
    return !less(right, left);
  }
};
struct Greater {
  static constexpr std::string_view assertion = "left > right";
  template <class L, class R>
  static constexpr bool holds(const L& left, const R& right) {
    return less(right, left);
  }
};
struct GreaterEqual {
  static constexpr std::string_view assertion = "left >= right";
  template <class L, class R>
  static constexpr bool holds(const L& left, const R& right) {
    return !less(left, right);
  }
};

/// One side of a comparison as it is shown beside the other side, of type `Other`: a
/// float against a double (or either against a long double) at the wider type's
/// precision, where `0.1f` and `0.1` tell apart; anything else as it is.
template <class Other, class Side>
constexpr decltype(auto) shown_beside(const Side& side) {
  if constexpr (std::is_floating_point_v<Side> && std::is_floating_point_v<Other>) {
    return static_cast<std::common_type_t<Side, Other>>(side);
  } else {
    return (side);
  }
}

/// Both sides' texts, each shown beside the other.
template <class L, class R>
std::pair<std::string, std::string> side_texts(const L& left, const R& right) {
  return {value_text(shown_beside<R>(left)), value_text(shown_beside<L>(right))};
}

/// Numbers and `bool`: what a forked copy can show without the heap.
template <class T>
concept shown_in_place = whole_number<T> || std::is_same_v<T, bool> || std::is_floating_point_v<T>;

/// One of them as the library receives it to write its text in a forked copy: a
/// floating value exactly (a long double holds every float and double), a whole number
/// as its sign and a magnitude of up to 128 bits (a GNU extension's width).
struct PlainNumber {
  enum class Kind : unsigned char { Bool, Whole, Float, Double, LongDouble };
  Kind kind = Kind::Whole;
  bool negative = false;   ///< for a `bool`, its value
  std::uint64_t high = 0;  ///< the magnitude's upper 64 bits
  std::uint64_t low = 0;
  long double floating = 0;
};

template <shown_in_place T>
constexpr PlainNumber plain_number(T value) {
  PlainNumber number;
  if constexpr (std::is_same_v<T, bool>) {
    number.kind = PlainNumber::Kind::Bool;
    number.negative = value;
  } else if constexpr (std::is_floating_point_v<T>) {
    number.kind = std::is_same_v<T, float>    ? PlainNumber::Kind::Float
                  : std::is_same_v<T, double> ? PlainNumber::Kind::Double
                                              : PlainNumber::Kind::LongDouble;
    number.floating = value;
  } else {
    // The magnitude of the most negative value has no type of its own sign.
    using Unsigned = std::make_unsigned_t<T>;
    if constexpr (std::is_signed_v<T>) number.negative = value < 0;
    const Unsigned magnitude =
        number.negative ? Unsigned(0) - static_cast<Unsigned>(value) : static_cast<Unsigned>(value);
    number.low = static_cast<std::uint64_t>(magnitude);
    if constexpr (std::numeric_limits<Unsigned>::digits > 64)
      number.high = static_cast<std::uint64_t>(magnitude >> 64);
  }
  return number;
}

/// `fail_comparison` and `fail_near` in a forked copy, the texts made without the heap.
void fail_comparison_in_place(OnFailure policy, std::string_view assertion, const PlainNumber& left,
                              const PlainNumber& right, std::string_view message,
                              SourcePosition where);
void fail_near_in_place(OnFailure policy, const PlainNumber& left, const PlainNumber& right,
                        const PlainNumber& difference, const PlainNumber& tolerance,
                        std::string_view message, SourcePosition where);

template <class Relation, class L, class R>
void compare(OnFailure policy, const L& left, const R& right, std::string_view message,
             SourcePosition where) {
  if (Relation::holds(left, right)) return;
  if constexpr (shown_in_place<L> && shown_in_place<R>) {
    if (in_forked_copy()) {
      fail_comparison_in_place(policy, Relation::assertion, plain_number(shown_beside<R>(left)),
                               plain_number(shown_beside<L>(right)), message, where);
      return;
    }
  }
  const auto [left_text, right_text] = side_texts(left, right);
  fail_comparison(policy, Relation::assertion, left_text, right_text, message, where);
}

/// |left - right| of two whole numbers, exact: in the unsigned type of the wider side,
/// which holds every difference of two values of one signedness. Of two signednesses
/// the difference can pass that type's largest value; `beyond` then says so.
template <class L, class R>
struct WholeDistance {
  using Magnitude = std::make_unsigned_t<std::conditional_t<(sizeof(L) > sizeof(R)), L, R>>;
  Magnitude value = 0;
  bool beyond = false;
};

template <class L, class R>
WholeDistance<L, R> whole_distance(L left, R right) {
  using Magnitude = typename WholeDistance<L, R>::Magnitude;
  WholeDistance<L, R> distance;
  const bool right_above = std::cmp_less(left, right);
  const auto low_high = [&](auto low, auto high) {
    // Wrapping subtraction is exact when both sides are of one sign; otherwise the
    // negative side's magnitude is added to the other one.
    if (std::cmp_greater_equal(low, 0) || std::cmp_less(high, 0)) {
      distance.value =
          static_cast<Magnitude>(static_cast<Magnitude>(high) - static_cast<Magnitude>(low));
      return;
    }
    const Magnitude below = static_cast<Magnitude>(Magnitude(0) - static_cast<Magnitude>(low));
    const Magnitude above = static_cast<Magnitude>(high);
    distance.value = static_cast<Magnitude>(above + below);
    distance.beyond = distance.value < above;
  };
  if (right_above) {
    low_high(left, right);
  } else {
    low_high(right, left);
  }
  return distance;
}

/// A distance past every whole one, shown as near as a long double comes.
template <class L, class R>
long double rough_distance(L left, R right) {
  const auto a = static_cast<long double>(left);
  const auto b = static_cast<long double>(right);
  return a > b ? a - b : b - a;
}

/// Whether a whole `difference` is within `tolerance`, a whole or floating number.
template <class Magnitude, class Tolerance>
bool within_tolerance(Magnitude difference, Tolerance tolerance) {
  if constexpr (std::is_floating_point_v<Tolerance>) {
    if (!(tolerance >= 0)) return false;  // NaN too
    // Past the largest difference, or else compared with its whole part, exactly.
    constexpr auto largest = static_cast<long double>(std::numeric_limits<Magnitude>::max());
    if (static_cast<long double>(tolerance) >= largest) return true;
    return difference <= static_cast<Magnitude>(tolerance);
  } else {
    return std::cmp_less_equal(difference, tolerance);
  }
}

template <class L, class R, class Tolerance>
void compare_near(OnFailure policy, const L& left, const R& right, const Tolerance& tolerance,
                  std::string_view message, SourcePosition where) {
  static_assert(
      std::is_arithmetic_v<L> && std::is_arithmetic_v<R> && std::is_arithmetic_v<Tolerance>,
      "check_near compares numbers");
  if constexpr (whole_number<L> && whole_number<R> &&
                (whole_number<Tolerance> || std::is_floating_point_v<Tolerance>)) {
    // Whole numbers as themselves: through a double, two 64-bit values 900 apart can
    // round to 1024 apart, and two that differ by one to equal.
    const WholeDistance<L, R> distance = whole_distance(left, right);
    if (!distance.beyond && within_tolerance(distance.value, tolerance)) return;
    if (in_forked_copy()) {
      fail_near_in_place(policy, plain_number(left), plain_number(right),
                         distance.beyond ? plain_number(rough_distance(left, right))
                                         : plain_number(distance.value),
                         plain_number(tolerance), message, where);
      return;
    }
    const std::string difference =
        distance.beyond ? value_text(rough_distance(left, right)) : value_text(distance.value);
    fail_near(policy, value_text(left), value_text(right), difference, value_text(tolerance),
              message, where);
  } else {
    using Common = std::common_type_t<double, L, R, Tolerance>;
    const Common a = static_cast<Common>(left);
    const Common b = static_cast<Common>(right);
    const Common difference = a > b ? a - b : b - a;
    // Equal infinities are near; NaN, which equals nothing, never is.
    if (a == b || difference <= static_cast<Common>(tolerance)) return;
    if (in_forked_copy()) {
      fail_near_in_place(policy, plain_number(a), plain_number(b), plain_number(difference),
                         plain_number(static_cast<Common>(tolerance)), message, where);
      return;
    }
    fail_near(policy, value_text(a), value_text(b), value_text(difference),
              value_text(static_cast<Common>(tolerance)), message, where);
  }
}

/// The exception a throwing check caught, kept alive for the case to inspect: `*thrown`
/// and `thrown->` reach it as an `Expected`, derived classes unsliced. Empty after an
/// `expect_throws` that caught nothing, where reading it stops the case.
template <class Expected>
class Thrown {
 public:
  Thrown() = default;
  Thrown(std::exception_ptr owner, const Expected* value)
      : owner_(std::move(owner)), value_(value) {}

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const Expected& value(SourcePosition where = SourcePosition::current()) const {
    if (value_ == nullptr) fail("the exception is read, but nothing was thrown", where);
    return *value_;
  }
  const Expected& operator*() const { return value(); }
  const Expected* operator->() const { return &value(); }

 private:
  std::exception_ptr owner_;  // what keeps the exception object alive
  const Expected* value_ = nullptr;
};

/// `Expected` void: any exception will do, and nothing is kept.
template <class Expected, class Callable>
auto compare_throws(OnFailure policy, Callable&& callable, std::string_view message,
                    SourcePosition where) {
  if constexpr (std::is_void_v<Expected>) {
    try {
      std::forward<Callable>(callable)();
    } catch (const CaseFailure&) {
      throw;  // a check inside the callable failed: that is the case's failure
    } catch (const CaseSkipped&) {
      throw;
    } catch (...) {
      rethrow_if_forced_unwind();  // the thread is ending, not throwing
      return;
    }
    fail_throws(policy, "throws an exception", {}, {}, message, where);
  } else {
    try {
      std::forward<Callable>(callable)();
    } catch (const CaseFailure&) {
      throw;
    } catch (const CaseSkipped&) {
      throw;
    } catch (const Expected& caught) {
      // The object the handler sees is the one the pointer owns: no copy is made.
      return Thrown<Expected>(std::current_exception(), &caught);
    } catch (...) {
      rethrow_if_forced_unwind();
      fail_throws(policy, "throws " + type_name(typeid(Expected)), "thrown instead",
                  current_exception_text(), message, where);
      return Thrown<Expected>();
    }
    fail_throws(policy, "throws " + type_name(typeid(Expected)), {}, {}, message, where);
    return Thrown<Expected>();
  }
}

template <class Callable>
void compare_nothrow(OnFailure policy, Callable&& callable, std::string_view message,
                     SourcePosition where) {
  try {
    std::forward<Callable>(callable)();
  } catch (const CaseFailure&) {
    throw;
  } catch (const CaseSkipped&) {
    throw;
  } catch (...) {
    rethrow_if_forced_unwind();
    fail_throws(policy, "does not throw", "thrown", current_exception_text(), message, where);
  }
}

}  // namespace detail

using detail::Thrown;

/// Stops the case with "assertion failed" unless `condition` holds.
template <class Condition>
void check(const Condition& condition, SourcePosition where = SourcePosition::current()) {
  if (!static_cast<bool>(condition)) detail::fail_check(detail::OnFailure::Stop, {}, {}, where);
}
template <class Condition>
void check(const Condition& condition, std::string_view message,
           SourcePosition where = SourcePosition::current()) {
  if (!static_cast<bool>(condition))
    detail::fail_check(detail::OnFailure::Stop, {}, message, where);
}
/// As `check`, but the case goes on.
template <class Condition>
void expect(const Condition& condition, SourcePosition where = SourcePosition::current()) {
  if (!static_cast<bool>(condition)) detail::fail_check(detail::OnFailure::Continue, {}, {}, where);
}
template <class Condition>
void expect(const Condition& condition, std::string_view message,
            SourcePosition where = SourcePosition::current()) {
  if (!static_cast<bool>(condition))
    detail::fail_check(detail::OnFailure::Continue, {}, message, where);
}

// Each comparison, with and without a message; both sides shown (see `value_text`):
// check_eq, check_ne, check_lt, check_le, check_gt, check_ge stop the case;
// expect_eq, expect_ne, expect_lt, expect_le, expect_gt, expect_ge let it go on.
// Whole numbers compare by value whatever their signedness, two texts as text.
#define TESTRUN_DETAIL_COMPARISON(name, Relation, policy)                                      \
  template <class L, class R>                                                                  \
  void name(const L& left, const R& right, SourcePosition where = SourcePosition::current()) { \
    detail::compare<detail::Relation>(detail::OnFailure::policy, left, right, {}, where);      \
  }                                                                                            \
  template <class L, class R>                                                                  \
  void name(const L& left, const R& right, std::string_view message,                           \
            SourcePosition where = SourcePosition::current()) {                                \
    detail::compare<detail::Relation>(detail::OnFailure::policy, left, right, message, where); \
  }
TESTRUN_DETAIL_COMPARISON(check_eq, Equal, Stop)
TESTRUN_DETAIL_COMPARISON(check_ne, NotEqual, Stop)
TESTRUN_DETAIL_COMPARISON(check_lt, Less, Stop)
TESTRUN_DETAIL_COMPARISON(check_le, LessEqual, Stop)
TESTRUN_DETAIL_COMPARISON(check_gt, Greater, Stop)
TESTRUN_DETAIL_COMPARISON(check_ge, GreaterEqual, Stop)
TESTRUN_DETAIL_COMPARISON(expect_eq, Equal, Continue)
TESTRUN_DETAIL_COMPARISON(expect_ne, NotEqual, Continue)
TESTRUN_DETAIL_COMPARISON(expect_lt, Less, Continue)
TESTRUN_DETAIL_COMPARISON(expect_le, LessEqual, Continue)
TESTRUN_DETAIL_COMPARISON(expect_gt, Greater, Continue)
TESTRUN_DETAIL_COMPARISON(expect_ge, GreaterEqual, Continue)
#undef TESTRUN_DETAIL_COMPARISON

/// Stops the case unless `|left - right| <= tolerance`, showing both sides, the
/// difference and the tolerance. Equal values are near (equal infinities too); NaN is
/// never near anything.
template <class L, class R, class Tolerance>
void check_near(const L& left, const R& right, const Tolerance& tolerance,
                SourcePosition where = SourcePosition::current()) {
  detail::compare_near(detail::OnFailure::Stop, left, right, tolerance, {}, where);
}
template <class L, class R, class Tolerance>
void check_near(const L& left, const R& right, const Tolerance& tolerance, std::string_view message,
                SourcePosition where = SourcePosition::current()) {
  detail::compare_near(detail::OnFailure::Stop, left, right, tolerance, message, where);
}
/// As `check_near`, but the case goes on.
template <class L, class R, class Tolerance>
void expect_near(const L& left, const R& right, const Tolerance& tolerance,
                 SourcePosition where = SourcePosition::current()) {
  detail::compare_near(detail::OnFailure::Continue, left, right, tolerance, {}, where);
}
template <class L, class R, class Tolerance>
void expect_near(const L& left, const R& right, const Tolerance& tolerance,
                 std::string_view message, SourcePosition where = SourcePosition::current()) {
  detail::compare_near(detail::OnFailure::Continue, left, right, tolerance, message, where);
}

/// Stops the case unless calling `callable` throws an `Expected` (or a class derived
/// from it); without `Expected`, anything at all. The failure says what was thrown
/// instead, with its `what()`, or that nothing was. A failing check inside `callable`
/// fails the case as it would anywhere. With `Expected`, returns what was caught, a
/// `Thrown<Expected>` that reads as the exception: `check_throws<E>(f)->what()`.
template <class Expected = void, class Callable>
auto check_throws(Callable&& callable, SourcePosition where = SourcePosition::current()) {
  return detail::compare_throws<Expected>(detail::OnFailure::Stop, std::forward<Callable>(callable),
                                          {}, where);
}
template <class Expected = void, class Callable>
auto check_throws(Callable&& callable, std::string_view message,
                  SourcePosition where = SourcePosition::current()) {
  return detail::compare_throws<Expected>(detail::OnFailure::Stop, std::forward<Callable>(callable),
                                          message, where);
}
/// As `check_throws`, but the case goes on; what it returns is empty when nothing of
/// the type was caught.
template <class Expected = void, class Callable>
auto expect_throws(Callable&& callable, SourcePosition where = SourcePosition::current()) {
  return detail::compare_throws<Expected>(detail::OnFailure::Continue,
                                          std::forward<Callable>(callable), {}, where);
}
template <class Expected = void, class Callable>
auto expect_throws(Callable&& callable, std::string_view message,
                   SourcePosition where = SourcePosition::current()) {
  return detail::compare_throws<Expected>(detail::OnFailure::Continue,
                                          std::forward<Callable>(callable), message, where);
}

/// Stops the case when calling `callable` throws, saying what it threw.
template <class Callable>
void check_nothrow(Callable&& callable, SourcePosition where = SourcePosition::current()) {
  detail::compare_nothrow(detail::OnFailure::Stop, std::forward<Callable>(callable), {}, where);
}
template <class Callable>
void check_nothrow(Callable&& callable, std::string_view message,
                   SourcePosition where = SourcePosition::current()) {
  detail::compare_nothrow(detail::OnFailure::Stop, std::forward<Callable>(callable), message,
                          where);
}
/// As `check_nothrow`, but the case goes on.
template <class Callable>
void expect_nothrow(Callable&& callable, SourcePosition where = SourcePosition::current()) {
  detail::compare_nothrow(detail::OnFailure::Continue, std::forward<Callable>(callable), {}, where);
}
template <class Callable>
void expect_nothrow(Callable&& callable, std::string_view message,
                    SourcePosition where = SourcePosition::current()) {
  detail::compare_nothrow(detail::OnFailure::Continue, std::forward<Callable>(callable), message,
                          where);
}

}  // namespace corvane::testrun

/// `testrun::check` that also shows the condition as written: "assertion failed: a < b".
#define TESTRUN_CHECK(...)                                                                   \
  ::corvane::testrun::detail::check_expression(static_cast<bool>(__VA_ARGS__), #__VA_ARGS__, \
                                               ::corvane::testrun::SourcePosition::current())

#pragma once
// The checks a case is written with. One that does not hold stops the case the way
// `fail` does, reported at the check's own line and column.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "testrun/case.hpp"
#include "testrun/value_text.hpp"

namespace testrun {
namespace detail {

/// Stops the case with "assertion `<assertion>` failed" and both sides shown.
[[noreturn]] void fail_comparison(std::string_view assertion, const std::string& left,
                                  const std::string& right, SourcePosition where);
/// Stops the case with "assertion failed", followed by `expression` when there is one.
[[noreturn]] void fail_check(std::string_view expression, SourcePosition where);

/// What `TESTRUN_CHECK` expands to.
inline void check_expression(bool holds, std::string_view expression, SourcePosition where) {
  if (!holds) fail_check(expression, where);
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

}  // namespace detail

/// Stops the case with "assertion failed" unless `condition` holds.
template <class Condition>
void check(const Condition& condition, SourcePosition where = SourcePosition::current()) {
  if (!static_cast<bool>(condition)) detail::fail_check({}, where);
}

/// Stops the case unless `left == right`, showing both sides (see `value_text`).
template <class L, class R>
void check_eq(const L& left, const R& right, SourcePosition where = SourcePosition::current()) {
  if (!detail::equal(left, right))
    detail::fail_comparison("left == right", value_text(left), value_text(right), where);
}

/// Stops the case when `left == right`, showing both sides.
template <class L, class R>
void check_ne(const L& left, const R& right, SourcePosition where = SourcePosition::current()) {
  if (detail::equal(left, right))
    detail::fail_comparison("left != right", value_text(left), value_text(right), where);
}

}  // namespace testrun

/// `testrun::check` that also shows the condition as written: "assertion failed: a < b".
#define TESTRUN_CHECK(...)                                                          \
  ::testrun::detail::check_expression(static_cast<bool>(__VA_ARGS__), #__VA_ARGS__, \
                                      ::testrun::SourcePosition::current())

#pragma once
// Matchers: what a value should be, said once and shown in words when it is not.
//
//     testrun::check_that(words, testrun::elements_are("send", testrun::starts_with("po")));
//
// A matcher is any type with `bool matches(const T&) const` and `std::string describe()
// const`, the description completing "should ..." ("be less than 3", "contain \"ab\"").
// It may add `std::string explain(const T&) const`, completing "but ..." ("element 1 is
// \"poll\""), to say why a value failed; an empty explanation says nothing. Where a
// matcher is expected a plain value stands for `equals(value)`.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "testrun/checks.hpp"
#include "testrun/value_text.hpp"

namespace corvane::testrun {

/// What makes a type a matcher of `T` values.
template <class M, class T>
concept matcher_for = requires(const M& matcher, const T& value) {
  { matcher.matches(value) } -> std::convertible_to<bool>;
  { matcher.describe() } -> std::convertible_to<std::string>;
};

/// Teaches `check_that` a foreign kind of matcher (GoogleMock's, say): a specialisation
/// for `M` and `T` has `static auto adapt(const M&)` returning a matcher of `T` values.
template <class M, class T>
struct MatcherAdapter {};

namespace detail {

/// A type that can stand only as a matcher: it describes itself.
template <class M>
concept describes_itself = requires(const M& matcher) {
  { matcher.describe() } -> std::convertible_to<std::string>;
};

template <class M, class T>
concept adapted_for = requires(const M& matcher) {
  MatcherAdapter<M, T>::adapt(matcher);
};

/// "be 3": a value where a matcher was expected.
template <class V>
struct Equals {
  V expected;
  template <class T>
  bool matches(const T& value) const {
    return equal(value, expected);
  }
  std::string describe() const { return "be " + value_text(expected); }
};

/// A value where a matcher is expected stands for `equals(value)`; a character array is
/// kept as the text it holds.
template <class X>
auto as_matcher(const X& given) {
  if constexpr (describes_itself<X>) {
    return given;
  } else if constexpr (std::is_array_v<X>) {
    return Equals<std::string_view>{std::string_view(given)};
  } else {
    return Equals<X>{given};
  }
}

template <class X>
using matcher_of = decltype(as_matcher(std::declval<const X&>()));

/// Whether `matcher` holds for `value`, through an adapter when it is a foreign one.
template <class T, class M>
bool matcher_holds(const M& matcher, const T& value) {
  if constexpr (matcher_for<M, T>) {
    return static_cast<bool>(matcher.matches(value));
  } else {
    static_assert(adapted_for<M, T>, "not a matcher of this value's type");
    return static_cast<bool>(MatcherAdapter<M, T>::adapt(matcher).matches(value));
  }
}
template <class T, class M>
std::string matcher_description(const M& matcher) {
  if constexpr (matcher_for<M, T>) {
    return std::string(matcher.describe());
  } else {
    return std::string(MatcherAdapter<M, T>::adapt(matcher).describe());
  }
}
/// Why `value` failed `matcher`, or nothing when the matcher cannot say.
template <class T, class M>
std::string matcher_explanation(const M& matcher, const T& value) {
  if constexpr (matcher_for<M, T>) {
    if constexpr (requires { matcher.explain(value); }) {
      return std::string(matcher.explain(value));
    } else {
      return {};
    }
  } else {
    return matcher_explanation<T>(MatcherAdapter<M, T>::adapt(matcher), value);
  }
}

template <class Range>
using element_of = std::remove_cvref_t<decltype(*std::begin(std::declval<const Range&>()))>;

template <class Range>
std::size_t element_count(const Range& range) {
  return static_cast<std::size_t>(std::distance(std::begin(range), std::end(range)));
}

template <class Range>
std::size_t size_of(const Range& range) {
  if constexpr (text_like<Range>) {
    return std::string_view(range).size();
  } else {
    return element_count(range);
  }
}

/// "element 1 is \"poll\"", and the element's own explanation when it has one.
template <class Element, class M>
std::string element_explanation(std::size_t index, const Element& element, const M& matcher) {
  std::string text = "element " + std::to_string(index) + " is " + value_text(element);
  const std::string inner = matcher_explanation<Element>(matcher, element);
  if (!inner.empty()) text += ", which " + inner;
  return text;
}

// The relations of a value to a bound.
template <class Relation, class V>
struct Compared {
  std::string_view words;
  V bound;
  template <class T>
  bool matches(const T& value) const {
    return Relation::holds(value, bound);
  }
  std::string describe() const { return std::string(words) + value_text(bound); }
};

/// Texts a matcher keeps: a character array or pointer as the text it holds.
template <class S>
std::string kept_text(const S& text) {
  return std::string(std::string_view(text));
}

struct StartsWith {
  std::string prefix;
  bool matches(std::string_view value) const { return value.starts_with(prefix); }
  std::string describe() const { return "start with " + value_text(prefix); }
};
struct EndsWith {
  std::string suffix;
  bool matches(std::string_view value) const { return value.ends_with(suffix); }
  std::string describe() const { return "end with " + value_text(suffix); }
};

/// A compiled regular expression, built and used in the library: <regex> is costly to
/// every file that includes it.
class Pattern;
std::shared_ptr<const Pattern> compile_pattern(std::string_view pattern);
/// Whether the whole of `text` matches; never when the pattern did not compile.
bool pattern_matches(const Pattern& pattern, std::string_view text);
/// Why the pattern did not compile, or nothing when it did.
std::string pattern_error(const Pattern& pattern);

struct MatchesPattern {
  std::string source;
  std::shared_ptr<const Pattern> pattern;
  bool matches(std::string_view value) const { return pattern_matches(*pattern, value); }
  std::string describe() const {
    std::string text = "match the regular expression " + value_text(source);
    const std::string error = pattern_error(*pattern);
    if (!error.empty()) text += " (which is not one: " + error + ")";
    return text;
  }
};

template <class X>
struct Contains {
  X wanted;
  template <class T>
  bool matches(const T& value) const {
    if constexpr (text_like<T> && text_like<X>) {
      return !is_null_text(value) &&
             std::string_view(value).find(std::string_view(wanted)) != std::string_view::npos;
    } else {
      const auto element = as_matcher(wanted);
      for (const auto& each : value)
        if (matcher_holds<element_of<T>>(element, each)) return true;
      return false;
    }
  }
  std::string describe() const {
    if constexpr (describes_itself<X>) {
      return "contain an element that should " + wanted.describe();
    } else {
      return "contain " + value_text(wanted);
    }
  }
};

struct IsEmpty {
  template <class T>
  bool matches(const T& value) const {
    return size_of(value) == 0;
  }
  std::string describe() const { return "be empty"; }
  template <class T>
  std::string explain(const T& value) const {
    return "has size " + std::to_string(size_of(value));
  }
};

template <class M>
struct HasSize {
  M size;
  template <class T>
  bool matches(const T& value) const {
    return matcher_holds<std::size_t>(size, size_of(value));
  }
  std::string describe() const {
    if constexpr (std::is_same_v<M, Equals<std::size_t>>) {
      return "have size " + value_text(size.expected);
    } else {
      return "have a size that should " + size.describe();
    }
  }
  template <class T>
  std::string explain(const T& value) const {
    return "has size " + std::to_string(size_of(value));
  }
};

// "have N elements", then `after_count`, then each matcher's clause after a comma, the
// last of several after " and".
template <class... Ms, class Clause>
std::string element_clauses(const std::tuple<Ms...>& matchers, std::string_view after_count,
                            Clause clause) {
  constexpr std::size_t count = sizeof...(Ms);
  std::string text = "have " + std::to_string(count) + (count == 1 ? " element" : " elements");
  text += after_count;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... matcher) {
        ((text += (index != 0 && index + 1 == count ? " and " : ", "),
          text += clause(index, matcher), ++index),
         ...);
      },
      matchers);
  return text;
}

// What `say` says of the matcher at `at`; nothing when there is none there.
template <class... Ms, class Say>
std::string said_of_matcher(const std::tuple<Ms...>& matchers, std::size_t at, Say say) {
  std::string text;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... matcher) {
        ((index == at ? void(text = say(matcher)) : void(), ++index), ...);
      },
      matchers);
  return text;
}

template <class... Ms>
struct ElementsAre {
  std::tuple<Ms...> elements;

  template <class T>
  bool matches(const T& value) const {
    return element_count(value) == sizeof...(Ms) && first_mismatch(value) == sizeof...(Ms);
  }
  std::string describe() const {
    return element_clauses(elements, "", [](std::size_t index, const auto& matcher) {
      return "element " + std::to_string(index) + " to " + matcher.describe();
    });
  }
  template <class T>
  std::string explain(const T& value) const {
    const std::size_t count = element_count(value);
    if (count != sizeof...(Ms)) return "has " + std::to_string(count) + " elements";
    const std::size_t at = first_mismatch(value);
    auto element = std::begin(value);
    for (std::size_t index = 0; index < at; ++index) ++element;
    return said_of_matcher(elements, at, [&](const auto& matcher) {
      return element_explanation(at, *element, matcher);
    });
  }

 private:
  // The index of the first element that fails its matcher; the count when none does.
  template <class T>
  std::size_t first_mismatch(const T& value) const {
    std::size_t index = 0;
    std::size_t found = sizeof...(Ms);
    auto element = std::begin(value);
    std::apply(
        [&](const auto&... matcher) {
          ((found == sizeof...(Ms) && !matcher_holds<element_of<T>>(matcher, *element)
                ? void(found = index)
                : void(),
            ++index, ++element),
           ...);
        },
        elements);
    return found;
  }
};

/// Pairs each matcher with an element of its own, as many as can be (a bipartite
/// matching, so that an early greedy choice cannot hide a pairing that exists):
/// `taken_by[e]` the matcher given element e, or `none`.
std::vector<std::size_t> pair_elements(const std::vector<std::vector<bool>>& fits);
inline constexpr std::size_t none = static_cast<std::size_t>(-1);

template <class... Ms>
struct UnorderedElementsAre {
  std::tuple<Ms...> elements;

  template <class T>
  bool matches(const T& value) const {
    return element_count(value) == sizeof...(Ms) && unpaired(value) == none;
  }
  std::string describe() const {
    return element_clauses(elements, " in any order", [](std::size_t, const auto& matcher) {
      return "one to " + matcher.describe();
    });
  }
  template <class T>
  std::string explain(const T& value) const {
    const std::size_t count = element_count(value);
    if (count != sizeof...(Ms)) return "has " + std::to_string(count) + " elements";
    return said_of_matcher(elements, unpaired(value), [](const auto& matcher) {
      return "no element is left to " + matcher.describe();
    });
  }

 private:
  // The first matcher no element can be paired with, or `none`.
  template <class T>
  std::size_t unpaired(const T& value) const {
    std::vector<std::vector<bool>> fits;
    for (const auto& element : value) {
      std::vector<bool> row;
      std::apply(
          [&](const auto&... matcher) {
            (row.push_back(matcher_holds<element_of<T>>(matcher, element)), ...);
          },
          elements);
      fits.push_back(std::move(row));
    }
    const std::vector<std::size_t> taken_by = pair_elements(fits);
    std::vector<bool> paired(sizeof...(Ms), false);
    for (const std::size_t matcher : taken_by)
      if (matcher != none) paired[matcher] = true;
    for (std::size_t matcher = 0; matcher < sizeof...(Ms); ++matcher)
      if (!paired[matcher]) return matcher;
    return none;
  }
};

template <class M>
struct Each {
  M element;
  template <class T>
  bool matches(const T& value) const {
    for (const auto& each : value)
      if (!matcher_holds<element_of<T>>(element, each)) return false;
    return true;
  }
  std::string describe() const { return "have every element " + element.describe(); }
  template <class T>
  std::string explain(const T& value) const {
    std::size_t index = 0;
    for (const auto& each : value) {
      if (!matcher_holds<element_of<T>>(element, each))
        return element_explanation(index, each, element);
      ++index;
    }
    return {};
  }
};

template <class... Ms>
struct AllOf {
  std::tuple<Ms...> parts;
  template <class T>
  bool matches(const T& value) const {
    return std::apply([&](const auto&... part) { return (matcher_holds<T>(part, value) && ...); },
                      parts);
  }
  std::string describe() const { return joined(" and "); }
  template <class T>
  std::string explain(const T& value) const {
    std::string text;
    std::apply(
        [&](const auto&... part) {
          ((text.empty() && !matcher_holds<T>(part, value)
                ? void(text = "fails to " + matcher_description<T>(part))
                : void()),
           ...);
        },
        parts);
    return text;
  }

 protected:
  std::string joined(std::string_view between) const {
    std::string text;
    std::apply(
        [&](const auto&... part) {
          ((text += (text.empty() ? "" : std::string(between)) + part.describe()), ...);
        },
        parts);
    return text;
  }
};

template <class... Ms>
struct AnyOf : AllOf<Ms...> {
  template <class T>
  bool matches(const T& value) const {
    return std::apply([&](const auto&... part) { return (matcher_holds<T>(part, value) || ...); },
                      this->parts);
  }
  std::string describe() const { return this->joined(" or "); }
  template <class T>
  std::string explain(const T&) const {
    return {};
  }
};

template <class M>
struct Not {
  M negated;
  template <class T>
  bool matches(const T& value) const {
    return !matcher_holds<T>(negated, value);
  }
  std::string describe() const { return "not " + negated.describe(); }
};

// Floating comparison, exact for each of the three types; NaN is never near anything and
// an infinity only itself. The sums are done in the library, with <cmath>.
bool near_absolute(long double value, long double expected, long double tolerance);
bool near_relative(long double value, long double expected, long double tolerance);
/// How many representable values lie from `a` to `b` (0 when equal), saturated at the
/// largest count; for finite values only.
std::uint64_t ulps_between(float a, float b);
std::uint64_t ulps_between(double a, double b);
std::uint64_t ulps_between(long double a, long double b);
bool is_nan(long double value);
bool is_infinite(long double value);

template <class V, class Tolerance>
struct Near {
  V expected;
  Tolerance tolerance;
  bool relative;
  template <class T>
  bool matches(const T& value) const {
    static_assert(std::is_arithmetic_v<T>, "near compares numbers");
    const auto a = static_cast<long double>(value);
    const auto b = static_cast<long double>(expected);
    const auto allowed = static_cast<long double>(tolerance);
    return relative ? near_relative(a, b, allowed) : near_absolute(a, b, allowed);
  }
  std::string describe() const {
    return "be within " + value_text(tolerance) + (relative ? " times the larger magnitude" : "") +
           " of " + value_text(expected);
  }
  template <class T>
  std::string explain(const T& value) const {
    // In the wider of the two types, as `check_near` shows its difference.
    using Shown = std::common_type_t<double, T, V>;
    const auto a = static_cast<Shown>(value);
    const auto b = static_cast<Shown>(expected);
    if (is_nan(a) || is_nan(b)) return "NaN is near nothing";
    return "differs by " + value_text(a > b ? a - b : b - a);
  }
};

template <class V>
struct WithinUlps {
  V expected;
  std::uint64_t ulps;
  template <class T>
  bool matches(const T& value) const {
    static_assert(std::is_floating_point_v<T>, "within_ulps compares floating-point values");
    // In the value's own type: its representable values are what is counted.
    const T a = value;
    const T b = static_cast<T>(expected);
    if (is_nan(a) || is_nan(b)) return false;
    if (is_infinite(a) || is_infinite(b)) return a == b;
    return ulps_between(a, b) <= ulps;
  }
  std::string describe() const {
    return "be within " + std::to_string(ulps) + (ulps == 1 ? " ULP" : " ULPs") + " of " +
           value_text(expected);
  }
  template <class T>
  std::string explain(const T& value) const {
    const T a = value;
    const T b = static_cast<T>(expected);
    if (is_nan(a) || is_nan(b)) return "NaN is near nothing";
    if (is_infinite(a) || is_infinite(b)) return "an infinity is near only itself";
    const std::uint64_t away = ulps_between(a, b);
    return "is " + std::to_string(away) + (away == 1 ? " ULP" : " ULPs") + " away";
  }
};

/// "assertion `value matches` failed", the value, what it should be and why it is not.
void fail_match(OnFailure policy, std::string_view value, std::string_view should,
                std::string_view but, std::string_view message, SourcePosition where);

/// "assertion `what() matches` failed" (or "`thrown value matches`"), what was thrown,
/// what it should be and why it is not.
void fail_thrown_match(OnFailure policy, bool by_what, std::string_view thrown,
                       std::string_view should, std::string_view but, std::string_view message,
                       SourcePosition where);

template <class T, class M>
decltype(auto) matcher_given(const M& given) {
  if constexpr (matcher_for<M, T> || adapted_for<M, T>) {
    return (given);
  } else {
    return as_matcher(given);
  }
}

template <class T, class M>
void compare_that(OnFailure policy, const T& value, const M& given, std::string_view message,
                  SourcePosition where) {
  const auto& matcher = matcher_given<T>(given);
  if (matcher_holds<T>(matcher, value)) return;
  fail_match(policy, value_text(value), matcher_description<T>(matcher),
             matcher_explanation<T>(matcher, value), message, where);
}

template <class Expected, class Callable, class M>
Thrown<Expected> compare_thrown(OnFailure policy, Callable&& callable, const M& given,
                                std::string_view message, SourcePosition where) {
  Thrown<Expected> thrown =
      compare_throws<Expected>(policy, std::forward<Callable>(callable), message, where);
  if (!thrown) return thrown;
  const Expected& caught = *thrown;
  if constexpr (requires { std::string_view(caught.what()); }) {
    const std::string_view what = caught.what();
    const auto& matcher = matcher_given<std::string_view>(given);
    if (matcher_holds<std::string_view>(matcher, what)) return thrown;
    fail_thrown_match(policy, true, value_text(what),
                      matcher_description<std::string_view>(matcher),
                      matcher_explanation<std::string_view>(matcher, what), message, where);
  } else {
    const auto& matcher = matcher_given<Expected>(given);
    if (matcher_holds<Expected>(matcher, caught)) return thrown;
    fail_thrown_match(policy, false, value_text(caught), matcher_description<Expected>(matcher),
                      matcher_explanation<Expected>(matcher, caught), message, where);
  }
  return thrown;
}

}  // namespace detail

/// `value` should equal `expected`, as `check_eq` compares.
template <class V>
detail::Equals<V> equals(V expected) {
  return {std::move(expected)};
}
/// `value` should order before, not after, after or not before `bound`.
template <class V>
detail::Compared<detail::Less, V> lt(V bound) {
  return {"be less than ", std::move(bound)};
}
template <class V>
detail::Compared<detail::LessEqual, V> le(V bound) {
  return {"be at most ", std::move(bound)};
}
template <class V>
detail::Compared<detail::Greater, V> gt(V bound) {
  return {"be greater than ", std::move(bound)};
}
template <class V>
detail::Compared<detail::GreaterEqual, V> ge(V bound) {
  return {"be at least ", std::move(bound)};
}
/// A text containing `wanted` as a part, or a range with an element that is `wanted`
/// (or that matches it, when it is a matcher).
template <class X>
auto contains(const X& wanted) {
  if constexpr (std::is_array_v<X>) {
    return detail::Contains<std::string_view>{std::string_view(wanted)};
  } else {
    return detail::Contains<X>{wanted};
  }
}
/// A text that begins, or ends, with `part`.
inline detail::StartsWith starts_with(std::string_view part) { return {std::string(part)}; }
inline detail::EndsWith ends_with(std::string_view part) { return {std::string(part)}; }
/// A text that `pattern` (ECMAScript) matches as a whole. A pattern that does not compile
/// matches nothing, and the failure says why.
inline detail::MatchesPattern matches(std::string_view pattern) {
  return {std::string(pattern), detail::compile_pattern(pattern)};
}
/// A text or range with nothing in it.
inline detail::IsEmpty is_empty() { return {}; }
/// A text or range of `size` characters or elements; `size` may be a matcher.
template <class S>
auto has_size(const S& size) {
  if constexpr (detail::describes_itself<S>) {
    return detail::HasSize<S>{size};
  } else {
    return detail::HasSize<detail::Equals<std::size_t>>{{static_cast<std::size_t>(size)}};
  }
}
/// A range of exactly these elements, in this order; each a matcher or a value.
template <class... Xs>
detail::ElementsAre<detail::matcher_of<Xs>...> elements_are(const Xs&... elements) {
  return {{detail::as_matcher(elements)...}};
}
/// A range of exactly these elements, in any order, each element paired with a matcher
/// of its own.
template <class... Xs>
detail::UnorderedElementsAre<detail::matcher_of<Xs>...> unordered_elements_are(
    const Xs&... elements) {
  return {{detail::as_matcher(elements)...}};
}
/// A range whose every element matches `element`; an empty one does.
template <class X>
detail::Each<detail::matcher_of<X>> each(const X& element) {
  return {detail::as_matcher(element)};
}
/// Every one, or at least one, of `parts` holds.
template <class... Xs>
detail::AllOf<detail::matcher_of<Xs>...> all_of(const Xs&... parts) {
  return {{detail::as_matcher(parts)...}};
}
template <class... Xs>
detail::AnyOf<detail::matcher_of<Xs>...> any_of(const Xs&... parts) {
  return {{{detail::as_matcher(parts)...}}};
}
/// `negated` does not hold.
template <class X>
detail::Not<detail::matcher_of<X>> not_(const X& negated) {
  return {detail::as_matcher(negated)};
}
/// A number no further than `tolerance` from `expected`, as `check_near` compares.
template <class V, class Tolerance>
detail::Near<V, Tolerance> near(V expected, Tolerance tolerance) {
  return {expected, tolerance, false};
}
/// A number whose distance from `expected` is at most `tolerance` times the larger of the
/// two magnitudes: `near_relative(1e9, 1e-6)` allows 1000, `near_relative(1e-9, 1e-6)`
/// 1e-15.
template <class V, class Tolerance>
detail::Near<V, Tolerance> near_relative(V expected, Tolerance tolerance) {
  return {expected, tolerance, true};
}
/// A floating-point value at most `ulps` representable values of its type away from
/// `expected` (converted to that type): 0 is equality, with +0 and -0 alike.
template <class V>
detail::WithinUlps<V> within_ulps(V expected, std::uint64_t ulps) {
  return {expected, ulps};
}

/// Stops the case unless `matcher` holds for `value`, showing the value, what it should
/// be and, when the matcher can say, why it is not.
template <class T, class M>
void check_that(const T& value, const M& matcher,
                SourcePosition where = SourcePosition::current()) {
  detail::compare_that(detail::OnFailure::Stop, value, matcher, {}, where);
}
template <class T, class M>
void check_that(const T& value, const M& matcher, std::string_view message,
                SourcePosition where = SourcePosition::current()) {
  detail::compare_that(detail::OnFailure::Stop, value, matcher, message, where);
}
/// As `check_that`, but the case goes on.
template <class T, class M>
void expect_that(const T& value, const M& matcher,
                 SourcePosition where = SourcePosition::current()) {
  detail::compare_that(detail::OnFailure::Continue, value, matcher, {}, where);
}
template <class T, class M>
void expect_that(const T& value, const M& matcher, std::string_view message,
                 SourcePosition where = SourcePosition::current()) {
  detail::compare_that(detail::OnFailure::Continue, value, matcher, message, where);
}

/// Stops the case unless calling `callable` throws an `Expected` whose `what()` matches
/// `matcher` (for a type without `what()`, the exception itself); returns it as
/// `check_throws` does.
template <class Expected, class Callable, class M>
Thrown<Expected> check_throws_with(Callable&& callable, const M& matcher,
                                   SourcePosition where = SourcePosition::current()) {
  return detail::compare_thrown<Expected>(detail::OnFailure::Stop, std::forward<Callable>(callable),
                                          matcher, {}, where);
}
template <class Expected, class Callable, class M>
Thrown<Expected> check_throws_with(Callable&& callable, const M& matcher, std::string_view message,
                                   SourcePosition where = SourcePosition::current()) {
  return detail::compare_thrown<Expected>(detail::OnFailure::Stop, std::forward<Callable>(callable),
                                          matcher, message, where);
}
/// As `check_throws_with`, but the case goes on.
template <class Expected, class Callable, class M>
Thrown<Expected> expect_throws_with(Callable&& callable, const M& matcher,
                                    SourcePosition where = SourcePosition::current()) {
  return detail::compare_thrown<Expected>(detail::OnFailure::Continue,
                                          std::forward<Callable>(callable), matcher, {}, where);
}
template <class Expected, class Callable, class M>
Thrown<Expected> expect_throws_with(Callable&& callable, const M& matcher, std::string_view message,
                                    SourcePosition where = SourcePosition::current()) {
  return detail::compare_thrown<Expected>(
      detail::OnFailure::Continue, std::forward<Callable>(callable), matcher, message, where);
}

}  // namespace corvane::testrun

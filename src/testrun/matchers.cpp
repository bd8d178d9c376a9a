#include "testrun/matchers.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <regex>
#include <utility>

namespace corvane::testrun::detail {

class Pattern {
 public:
  explicit Pattern(std::string_view source) {
    try {
      compiled_.emplace(source.begin(), source.end(), std::regex::ECMAScript);
    } catch (const std::regex_error& error) {
      error_ = error.what();
    }
  }
  bool matches(std::string_view text) const {
    return compiled_ && std::regex_match(text.begin(), text.end(), *compiled_);
  }
  const std::string& error() const { return error_; }

 private:
  std::optional<std::regex> compiled_;
  std::string error_;
};

std::shared_ptr<const Pattern> compile_pattern(std::string_view pattern) {
  return std::make_shared<const Pattern>(pattern);
}

bool pattern_matches(const Pattern& pattern, std::string_view text) {
  return pattern.matches(text);
}

std::string pattern_error(const Pattern& pattern) { return pattern.error(); }

namespace {

// Finds an element for `matcher` by taking a free one or moving an element's matcher to
// another element it also fits (an augmenting path).
bool pair_matcher(std::size_t matcher, const std::vector<std::vector<bool>>& fits,
                  std::vector<std::size_t>& taken_by, std::vector<bool>& visited) {
  for (std::size_t element = 0; element < fits.size(); ++element) {
    if (!fits[element][matcher] || visited[element]) continue;
    visited[element] = true;
    if (taken_by[element] == none || pair_matcher(taken_by[element], fits, taken_by, visited)) {
      taken_by[element] = matcher;
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::size_t> pair_elements(const std::vector<std::vector<bool>>& fits) {
  std::vector<std::size_t> taken_by(fits.size(), none);
  const std::size_t matchers = fits.empty() ? 0 : fits.front().size();
  for (std::size_t matcher = 0; matcher < matchers; ++matcher) {
    std::vector<bool> visited(fits.size(), false);
    pair_matcher(matcher, fits, taken_by, visited);
  }
  return taken_by;
}

bool is_nan(long double value) { return std::isnan(value); }
bool is_infinite(long double value) { return std::isinf(value); }

bool near_absolute(long double value, long double expected, long double tolerance) {
  if (value == expected) return true;  // equal infinities included
  if (std::isnan(value) || std::isnan(expected) || std::isinf(value) || std::isinf(expected))
    return false;
  return std::fabs(value - expected) <= tolerance;
}

bool near_relative(long double value, long double expected, long double tolerance) {
  if (value == expected) return true;
  if (std::isnan(value) || std::isnan(expected) || std::isinf(value) || std::isinf(expected))
    return false;
  const long double larger = std::fmax(std::fabs(value), std::fabs(expected));
  return std::fabs(value - expected) <= tolerance * larger;
}

namespace {

constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturated_sum(std::uint64_t a, std::uint64_t b) {
  return a > most - b ? most : a + b;
}

// A non-negative finite value's place among its type's values, as a binade counted from
// the subnormals' and a whole significand of `digits` bits: consecutive values differ by
// one in the significand, and each binade above the first holds 2^(digits-1) of them.
// Exact through frexp and ldexp, whatever the type's layout in memory.
template <class F>
struct Place {
  std::uint64_t binade;
  std::uint64_t significand;
};

template <class F>
Place<F> place_of(F magnitude) {
  using limits = std::numeric_limits<F>;
  if (magnitude < limits::min()) {
    // Subnormal: a multiple of the smallest one, below 2^(digits-1).
    return {0, static_cast<std::uint64_t>(magnitude / limits::denorm_min())};
  }
  int exponent = 0;
  const F fraction = std::frexp(magnitude, &exponent);
  return {static_cast<std::uint64_t>(exponent - limits::min_exponent),
          static_cast<std::uint64_t>(std::ldexp(fraction, limits::digits))};
}

template <class F>
constexpr std::uint64_t per_binade = std::uint64_t{1} << (std::numeric_limits<F>::digits - 1);

// Values from `low` up to `high`, both non-negative: the binades between them, and the
// significands' difference.
template <class F>
std::uint64_t upwards(F low, F high) {
  const Place<F> lower = place_of(low);
  const Place<F> upper = place_of(high);
  if (lower.binade == upper.binade) return upper.significand - lower.significand;
  const std::uint64_t binades = upper.binade - lower.binade;
  if (binades > most / per_binade<F>) return most;
  const std::uint64_t spanned = binades * per_binade<F>;
  if (spanned >= lower.significand)
    return saturated_sum(spanned - lower.significand, upper.significand);
  return upper.significand - (lower.significand - spanned);
}

template <class F>
std::uint64_t between(F a, F b) {
  F low = std::fabs(a);
  F high = std::fabs(b);
  // Through zero, where +0 and -0 are one value.
  if (std::signbit(a) != std::signbit(b))
    return saturated_sum(upwards(F(0), low), upwards(F(0), high));
  if (low > high) std::swap(low, high);
  return upwards(low, high);
}

}  // namespace

std::uint64_t ulps_between(float a, float b) { return between(a, b); }
std::uint64_t ulps_between(double a, double b) { return between(a, b); }
std::uint64_t ulps_between(long double a, long double b) { return between(a, b); }

}  // namespace corvane::testrun::detail

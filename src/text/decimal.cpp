/*
 * Reads signed and unsigned decimal text in the same steps: refuse empty text, drop one sign,
 * check that only digits remain, then accumulate them against a limit. Failures come back as a
 * problem code with the value 0. The signed reader accumulates an unsigned magnitude and applies
 * the sign last.
 */
#include "text/decimal.hpp"

#include <limits>

namespace corvane::text {
namespace {

// Accumulates `digits` (all decimal) without wrapping; false when above `limit`.
bool accumulate(std::string_view digits, std::uint64_t limit, std::uint64_t& out) {
  std::uint64_t v = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

}  // namespace

bool is_digits(std::string_view text) {
  // Makes a lone sign NotDecimal, as nothing is left once it is dropped.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

UnsignedReading read_unsigned(std::string_view text, std::uint64_t max) {
  if (text.empty()) return {0, DecimalProblem::Empty};
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  // Has to come before `accumulate`, which subtracts '0' from each character unchecked.
  if (!is_digits(digits)) return {0, DecimalProblem::NotDecimal};
  std::uint64_t v = 0;
  if (!accumulate(digits, max, v)) return {0, DecimalProblem::TooLarge};
  return {v, DecimalProblem::None};
}

SignedReading read_signed(std::string_view text) {
  if (text.empty()) return {0, DecimalProblem::Empty};
  std::string_view digits = text;
  const bool negative = digits.front() == '-';
  if (negative || digits.front() == '+') digits.remove_prefix(1);
  if (!is_digits(digits)) return {0, DecimalProblem::NotDecimal};

  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t magnitude = 0;
  // The most negative value has a magnitude one above the largest positive one.
  if (!accumulate(digits, negative ? max + 1 : max, magnitude)) {
    return {0, negative ? DecimalProblem::TooSmall : DecimalProblem::TooLarge};
  }
  if (!negative) return {static_cast<std::int64_t>(magnitude), DecimalProblem::None};
  // 2^63 does not fit a signed 64-bit number, so it cannot be converted and then negated like the
  // smaller magnitudes.
  if (magnitude == max + 1) return {std::numeric_limits<std::int64_t>::min(), DecimalProblem::None};
  return {-static_cast<std::int64_t>(magnitude), DecimalProblem::None};
}

}  // namespace corvane::text

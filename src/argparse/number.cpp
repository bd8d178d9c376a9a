/*
 * Turns text into 64-bit integers in two passes: the sign is stripped and the rest checked to be
 * digits, then the digits are summed against a limit. Each failure returns value 0 with its
 * reason, so callers must look at the problem before the value.
 */
#include "number.hpp"

#include <limits>

namespace argparse::detail {

namespace {

bool all_digits(std::string_view digits) {
  // A lone sign leaves nothing after stripping, so "+" reads as NotDecimal.
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Accumulates `digits` (all decimal) without wrapping; false when above `limit`.
bool accumulate(std::string_view digits, std::uint64_t limit, std::uint64_t& out) {
  std::uint64_t v = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests v * 10 + d > limit without computing it. For limit 18446744073709551615 and v
    // 1844674407370955161, d = 5 passes and d = 6 is refused.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

}  // namespace

U64Reading read_u64(std::string_view text) {
  if (text.empty()) return {0, NumberProblem::Empty};
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (!all_digits(digits)) {
    // "-5" and "-0" are Negative, while "-" and "-x" are NotDecimal.
    const bool negative = text.front() == '-' && all_digits(text.substr(1));
    return {0, negative ? NumberProblem::Negative : NumberProblem::NotDecimal};
  }
  std::uint64_t v = 0;
  if (!accumulate(digits, std::numeric_limits<std::uint64_t>::max(), v)) {
    return {0, NumberProblem::TooLarge};
  }
  return {v, NumberProblem::None};
}

I64Reading read_i64(std::string_view text) {
  if (text.empty()) return {0, NumberProblem::Empty};
  std::string_view digits = text;
  const bool negative = digits.front() == '-';
  if (negative || digits.front() == '+') digits.remove_prefix(1);
  if (!all_digits(digits)) return {0, NumberProblem::NotDecimal};

  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t magnitude = 0;
  // The most negative value has a magnitude one above the largest positive one.
  if (!accumulate(digits, negative ? max + 1 : max, magnitude)) {
    return {0, negative ? NumberProblem::TooSmall : NumberProblem::TooLarge};
  }
  if (!negative) return {static_cast<std::int64_t>(magnitude), NumberProblem::None};
  // This magnitude has no positive int64 counterpart, so it cannot be negated like the others.
  if (magnitude == max + 1) return {std::numeric_limits<std::int64_t>::min(), NumberProblem::None};
  return {-static_cast<std::int64_t>(magnitude), NumberProblem::None};
}

}  // namespace argparse::detail

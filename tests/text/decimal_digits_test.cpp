// Numbers are written without allocating, by one writer that divides in 32-bit parts:
// its edges are where a part carries into the next, where a 64-bit or a 128-bit
// magnitude ends, and where a negation overflows.

#include "text/decimal_digits.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace text = corvane::text;

namespace {

TEST(DecimalDigits, SignedValuesKeepTheirSignAndEveryDigit) {
  const struct {
    long long value;
    std::string_view text;
  } rows[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {-10, "-10"},
      {LLONG_MAX, "9223372036854775807"},
      {LLONG_MIN, "-9223372036854775808"},
  };
  for (const auto& row : rows) {
    text::DigitBuffer digits;
    EXPECT_EQ(text::signed_decimal_digits(row.value, digits), row.text) << row.value;
  }
}

TEST(DecimalDigits, EveryDigitAcrossThePartsOfA64BitAnd128BitMagnitude) {
  const struct {
    std::uint64_t high, low;
    std::string_view text;
  } rows[] = {
      {0, 0, "0"},
      {0, 9, "9"},
      {0, 10, "10"},
      {0, 4294967295, "4294967295"},  // one part full
      {0, 4294967296, "4294967296"},  // the next part's first unit
      {0, 10000000000000000000u, "10000000000000000000"},
      {0, UINT64_MAX, "18446744073709551615"},
      {1, 0, "18446744073709551616"},
      {UINT64_MAX, UINT64_MAX, "340282366920938463463374607431768211455"},
  };
  for (const auto& row : rows) {
    text::WideDigitBuffer wide;
    EXPECT_EQ(text::decimal_digits(row.high, row.low, wide), row.text) << row.text;
    if (row.high != 0) continue;
    text::DigitBuffer digits;
    EXPECT_EQ(text::decimal_digits(row.low, digits), row.text) << row.text;
  }
}

}  // namespace

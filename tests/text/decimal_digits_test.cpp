// Numbers in crash reports and notices are written without allocating, by one
// function for signed values: its edges are where a negation overflows.

#include "text/decimal_digits.hpp"

#include <gtest/gtest.h>

#include <climits>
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

}  // namespace

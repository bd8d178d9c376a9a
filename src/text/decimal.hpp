#pragma once
// Reading decimal integers from text. Callers word their own messages from the problem.

#include <cstdint>
#include <string_view>

namespace corvane::text {

/// Why a text is not a decimal number within the limits asked for.
enum class DecimalProblem : std::uint8_t {
  None,
  Empty,       ///< the text is empty
  NotDecimal,  ///< anything but digits after the optional sign, a lone sign included
  TooLarge,    ///< above the upper limit
  TooSmall,    ///< below the lower limit (signed reading only)
};

struct UnsignedReading {
  std::uint64_t value = 0;
  DecimalProblem problem = DecimalProblem::None;
};
/// Digits with an optional leading '+', at most `max`.
UnsignedReading read_unsigned(std::string_view text, std::uint64_t max = UINT64_MAX);

struct SignedReading {
  std::int64_t value = 0;
  DecimalProblem problem = DecimalProblem::None;
};
/// Digits with an optional leading '+' or '-', within the range of a signed 64-bit number.
SignedReading read_signed(std::string_view text);

/// Whether `text` is one or more decimal digits and nothing else.
bool is_digits(std::string_view text);

}  // namespace corvane::text

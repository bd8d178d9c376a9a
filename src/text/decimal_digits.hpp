#pragma once
// Numbers written as decimal digits, the one writer of them: without allocating, so that
// signal handlers, exit hooks and a crash report's copy of captured output can use it as
// well as any text that appends a number.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane::text {

/// Room for the digits of any 64-bit number.
using DigitBuffer = char[20];

/// The decimal digits of `value`, written into the end of `buffer`.
inline std::string_view decimal_digits(std::uint64_t value, DigitBuffer& buffer) {
  std::size_t at = sizeof buffer;
  do {
    buffer[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return {buffer + at, sizeof buffer - at};
}

/// The same for a signed `value`, with its minus sign.
inline std::string_view signed_decimal_digits(long long value, DigitBuffer& buffer) {
  const bool negative = value < 0;
  // Negated as unsigned, so that the smallest value has a magnitude too.
  const std::uint64_t magnitude =
      negative ? 0ULL - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const std::string_view digits = decimal_digits(magnitude, buffer);
  if (!negative) return digits;
  // 19 digits at most, so the sign has room in front of them.
  char* const first = buffer + (sizeof buffer - digits.size()) - 1;
  *first = '-';
  return {first, digits.size() + 1};
}

}  // namespace corvane::text

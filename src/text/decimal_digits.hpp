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
/// Room for the digits of any 128-bit number, the widest whole number a compiler offers.
using WideDigitBuffer = char[39];

namespace detail {

// Digits from the right, the magnitude divided by ten in 32-bit parts (the most
// significant first), so that a 128-bit one needs no type of that width; parts that are
// zero already are left out of the division.
template <std::size_t Size>
std::string_view digits_from_right(std::uint64_t high, std::uint64_t low, char (&buffer)[Size]) {
  std::uint64_t parts[4] = {high >> 32, high & 0xFFFFFFFFu, low >> 32, low & 0xFFFFFFFFu};
  std::size_t first = 0;
  while (first < 3 && parts[first] == 0) ++first;
  std::size_t at = Size;
  do {
    std::uint64_t remainder = 0;
    for (std::size_t i = first; i < 4; ++i) {
      const std::uint64_t current = (remainder << 32) | parts[i];
      parts[i] = current / 10;
      remainder = current % 10;
    }
    buffer[--at] = static_cast<char>('0' + remainder);
    while (first < 3 && parts[first] == 0) ++first;
  } while (parts[first] != 0);
  return {buffer + at, Size - at};
}

}  // namespace detail

/// The decimal digits of `value`, written into the end of `buffer`.
inline std::string_view decimal_digits(std::uint64_t value, DigitBuffer& buffer) {
  return detail::digits_from_right(0, value, buffer);
}

/// The decimal digits of the 128-bit number `high` * 2^64 + `low`, written into the end
/// of `buffer`.
inline std::string_view decimal_digits(std::uint64_t high, std::uint64_t low,
                                       WideDigitBuffer& buffer) {
  return detail::digits_from_right(high, low, buffer);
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

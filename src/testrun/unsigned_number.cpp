/*
 * Turns unsigned decimal text into a number or an error, and errors into messages. Scanning stops
 * at the first problem, so twenty nines followed by a letter give TooLarge, not InvalidDigit.
 */
#include "testrun/unsigned_number.hpp"

#include <limits>

namespace testrun {

std::string_view describe(NumberError error) {
  switch (error) {
    case NumberError::Empty:
      return "cannot parse integer from empty string";
    case NumberError::InvalidDigit:
      return "invalid digit found in string";
    case NumberError::TooLarge:
      return "number too large to fit in target type";
  }
  return "invalid number";
}

std::variant<std::uint64_t, NumberError> read_unsigned(std::string_view text) {
  if (text.empty()) return NumberError::Empty;
  // A lone sign is a digit that is missing, not an empty number.
  if (text.front() == '+' && text.size() > 1) text.remove_prefix(1);
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return NumberError::InvalidDigit;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned arithmetic would wrap silently: after
    // 1844674407370955161 a final 5 still fits, a 6 does not.
    if (value > (max - digit) / 10) return NumberError::TooLarge;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace testrun

/*
 * Maps the outcome of the text library's decimal reader onto the three reasons callers see, and
 * each reason onto its fixed message.
 */
#include "testrun/text_helpers/unsigned_number.hpp"

#include "text/decimal.hpp"

namespace corvane::testrun {

std::string_view describe(NumberError error) {
  switch (error) {
    case NumberError::Empty:
      return "cannot parse integer from empty string";
    case NumberError::InvalidDigit:
      return "invalid digit found in string";
    case NumberError::TooLarge:
      return "number too large to fit in target type";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "invalid number";
}

std::variant<std::uint64_t, NumberError> read_unsigned(std::string_view word) {
  const text::UnsignedReading reading = text::read_unsigned(word);
  switch (reading.problem) {
    case text::DecimalProblem::None:
      return reading.value;
    case text::DecimalProblem::Empty:
      return NumberError::Empty;
    case text::DecimalProblem::TooLarge:
      return NumberError::TooLarge;
    case text::DecimalProblem::NotDecimal:
    // NumberError has no reason for a value below the range, so it shares the invalid digit one.
    case text::DecimalProblem::TooSmall:
      break;
  }
  return NumberError::InvalidDigit;
}

}  // namespace corvane::testrun

/*
 * Reads booleans and numbers from text and words the reasons for refusing one. Short runs of
 * digits are finished by plain_decimal; signs, longer numbers and malformed text go to the text::
 * readers, whose problems from_decimal maps to ValueProblem. A refusal carries the number 0, so
 * callers must look at the problem before the number.
 */
#include "argparse/value_reader.hpp"

#include <optional>

#include "text/decimal.hpp"
#include "text/utf8.hpp"

namespace corvane::argparse::detail {

namespace {

ValueProblem from_decimal(text::DecimalProblem p) {
  switch (p) {
    case text::DecimalProblem::None:
      return ValueProblem::None;
    case text::DecimalProblem::Empty:
      return ValueProblem::Empty;
    case text::DecimalProblem::NotDecimal:
      return ValueProblem::NotDecimal;
    case text::DecimalProblem::TooLarge:
      return ValueProblem::TooLarge;
    // ValueProblem has no separate case for too small, so falling below the reader's range becomes
    // a range problem.
    case text::DecimalProblem::TooSmall:
      return ValueProblem::OutOfRange;
  }
  return ValueProblem::NotDecimal;
}

// The value of `word` when it is one to 19 digits and nothing else, which no reading
// refuses and no unsigned 64-bit value overflows; most numbers are written so.
std::optional<std::uint64_t> plain_decimal(std::string_view word) {
  // Nineteen digits reach at most 9999999999999999999, which fits; twenty may not. An empty result
  // means "use the full reader", not that the word is bad.
  if (word.empty() || word.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

// The check itself holds for any text; read_value calls it only after is_ascii has failed.
bool is_utf8_beyond_ascii(std::string_view word) { return text::is_valid_utf8(word); }

ValueReading read_non_text(ValueType type, std::string_view word) {
  switch (type) {
    case ValueType::Text:
      return {};
    case ValueType::Bool:
      if (word == "true") return {1, ValueProblem::None};
      if (word == "false") return {0, ValueProblem::None};
      return {0, ValueProblem::NotBool};
    case ValueType::U64: {
      if (const std::optional<std::uint64_t> plain = plain_decimal(word)) {
        return {*plain, ValueProblem::None};
      }
      const text::UnsignedReading r = text::read_unsigned(word);
      // A hyphen followed by digits, as in "-5", gets the more exact reason Negative, while "-x"
      // stays NotDecimal. The problem is tested before front(), which needs a non-empty word.
      if (r.problem == text::DecimalProblem::NotDecimal && word.front() == '-' &&
          text::is_digits(word.substr(1))) {
        return {0, ValueProblem::Negative};
      }
      if (r.problem != text::DecimalProblem::None) return {0, from_decimal(r.problem)};
      return {r.value, ValueProblem::None};
    }
    case ValueType::U32: {
      if (const std::optional<std::uint64_t> plain = plain_decimal(word)) {
        // Ten digits can already exceed 32 bits: 4294967296 passes plain_decimal and is refused
        // here.
        if (*plain > 4294967295) return {0, ValueProblem::OutOfRange};
        return {*plain, ValueProblem::None};
      }
      const text::SignedReading r = text::read_signed(word);
      if (r.problem != text::DecimalProblem::None) {
        // Any signed 64-bit overflow lies outside 0..4294967295 as well.
        const bool overflow = r.problem == text::DecimalProblem::TooLarge ||
                              r.problem == text::DecimalProblem::TooSmall;
        return {0, overflow ? ValueProblem::OutOfRange : from_decimal(r.problem)};
      }
      // A negative such as "-5" is OutOfRange for this type, where U64 reports Negative.
      if (r.value < 0 || r.value > 4294967295) return {0, ValueProblem::OutOfRange};
      return {static_cast<std::uint64_t>(r.value), ValueProblem::None};
    }
  }
  return {0, ValueProblem::NotDecimal};
}

std::string_view problem_text(ValueProblem problem) {
  switch (problem) {
    case ValueProblem::None:
      return "no problem";
    case ValueProblem::NotUtf8:
      return "not valid UTF-8";
    case ValueProblem::Empty:
      return "an empty value is not a number";
    case ValueProblem::NotDecimal:
      return "not a decimal number";
    case ValueProblem::Negative:
      return "negative numbers are not accepted";
    case ValueProblem::TooLarge:
      return "number too large, the maximum is 18446744073709551615";
    case ValueProblem::OutOfRange:
      return "number out of range 0..4294967295";
    case ValueProblem::NotBool:
      return "expected 'true' or 'false'";
  }
  return "not a valid value";
}

}  // namespace corvane::argparse::detail

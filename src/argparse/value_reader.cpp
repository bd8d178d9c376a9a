#include "value_reader.hpp"

#include <string>

#include "number.hpp"
#include "utf8.hpp"

namespace argparse::detail {

namespace {

ValueProblem from_number(NumberProblem p) {
  switch (p) {
    case NumberProblem::None:
      return ValueProblem::None;
    case NumberProblem::Empty:
      return ValueProblem::Empty;
    case NumberProblem::NotDecimal:
      return ValueProblem::NotDecimal;
    case NumberProblem::Negative:
      return ValueProblem::Negative;
    case NumberProblem::TooLarge:
      return ValueProblem::TooLarge;
    case NumberProblem::TooSmall:
      return ValueProblem::OutOfRange;
  }
  return ValueProblem::NotDecimal;
}

}  // namespace

ValueReading read_value(ValueType type, std::string_view text) {
  switch (type) {
    case ValueType::Text:
      if (!is_valid_utf8(text)) return {Value{}, ValueProblem::NotUtf8};
      return {Value{std::in_place_type<std::string>, text}, ValueProblem::None};
    case ValueType::Bool:
      if (text == "true") return {Value{true}, ValueProblem::None};
      if (text == "false") return {Value{false}, ValueProblem::None};
      return {Value{}, ValueProblem::NotBool};
    case ValueType::U64: {
      const U64Reading r = read_u64(text);
      if (r.problem != NumberProblem::None) return {Value{}, from_number(r.problem)};
      return {Value{r.value}, ValueProblem::None};
    }
    case ValueType::U32: {
      const I64Reading r = read_i64(text);
      if (r.problem != NumberProblem::None) {
        // Any signed 64-bit overflow lies outside 0..4294967295 as well.
        const bool overflow =
            r.problem == NumberProblem::TooLarge || r.problem == NumberProblem::TooSmall;
        return {Value{}, overflow ? ValueProblem::OutOfRange : from_number(r.problem)};
      }
      if (r.value < 0 || r.value > 4294967295) return {Value{}, ValueProblem::OutOfRange};
      return {Value{static_cast<std::uint32_t>(r.value)}, ValueProblem::None};
    }
  }
  return {Value{}, ValueProblem::NotDecimal};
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

}  // namespace argparse::detail

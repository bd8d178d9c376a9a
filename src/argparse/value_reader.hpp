#pragma once
// Turning one text into a value of an argument's type, or saying why it does not read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "argparse/definition.hpp"
#include "argparse/parse_results.hpp"

namespace corvane::argparse::detail {

/// Why a text does not read as a value of its type.
enum class ValueProblem : std::uint8_t {
  None,
  NotUtf8,     ///< a text value that is not valid UTF-8
  Empty,       ///< a number with no digits at all
  NotDecimal,  ///< a number with a character other than digits (after one '+')
  Negative,    ///< an unsigned 64-bit number written with '-'
  TooLarge,    ///< an unsigned 64-bit number above 18446744073709551615
  OutOfRange,  ///< an unsigned 32-bit number outside 0..4294967295
  NotBool,     ///< a boolean value other than "true" or "false"
};

/// What reading a text found. A text value is the text itself, so only the other types
/// carry their value here: the number, or a flag as 0 or 1.
struct ValueReading {
  std::uint64_t number = 0;
  ValueProblem problem = ValueProblem::None;
};

/// `read_value` for a type other than Text.
ValueReading read_non_text(ValueType type, std::string_view text);
/// Whether `text`, which holds a byte outside ASCII, is valid UTF-8.
bool is_utf8_beyond_ascii(std::string_view text);

/// Whether every byte of `text` is ASCII, which is valid UTF-8 as it stands.
inline bool is_ascii(std::string_view text) {
  unsigned char bits = 0;
  for (const char c : text) bits |= static_cast<unsigned char>(c);
  return bits < 0x80;
}

/// Reads `text` as `type`. Text is kept as given; numbers follow the rules of their type
/// (unsigned 32-bit values are read as signed 64-bit numbers, then range-checked). Most
/// values are ASCII text, read here without a call.
inline ValueReading read_value(ValueType type, std::string_view text) {
  if (type != ValueType::Text) return read_non_text(type, text);
  if (is_ascii(text) || is_utf8_beyond_ascii(text)) return {};
  return {0, ValueProblem::NotUtf8};
}

/// Appends the value `reading` found in `text` to the `index`-th declaration of
/// `results`, which is of type `type`; a text is borrowed, not copied.
inline void push_reading(ParseResults& results, std::size_t index, ValueType type,
                         std::string_view text, const ValueReading& reading) {
  if (type == ValueType::Text) {
    results.push_borrowed_text_at(index, text);
  } else {
    results.push_scalar_at(index, reading.number);
  }
}

/// The reason shown after a bad value, e.g. "not a decimal number".
std::string_view problem_text(ValueProblem problem);

}  // namespace corvane::argparse::detail

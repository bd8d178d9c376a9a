#pragma once
// Reading decimal integers from user text, with a reason when the text is not one.

#include <cstdint>
#include <string_view>

namespace argparse::detail {

/// Why a text is not an acceptable number.
enum class NumberProblem : std::uint8_t {
  None,
  Empty,       ///< nothing to read
  NotDecimal,  ///< a character other than digits after an optional sign
  Negative,    ///< an unsigned number written with '-'
  TooLarge,    ///< beyond the largest value of the type being read
  TooSmall,    ///< below the smallest value of the type being read
};

struct U64Reading {
  std::uint64_t value = 0;
  NumberProblem problem = NumberProblem::None;
};
/// Unsigned 64-bit decimal, optional leading '+'.
U64Reading read_u64(std::string_view text);

struct I64Reading {
  std::int64_t value = 0;
  NumberProblem problem = NumberProblem::None;
};
/// Signed 64-bit decimal, optional leading '+' or '-'.
I64Reading read_i64(std::string_view text);

}  // namespace argparse::detail

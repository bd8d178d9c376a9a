#pragma once
// Reading a whole unsigned number from text, with the reason when it is not one.

#include <cstdint>
#include <string_view>
#include <variant>

namespace corvane::testrun {

/// Why a text is not an unsigned number; `describe` gives the reader's message.
enum class NumberError : std::uint8_t { Empty, InvalidDigit, TooLarge };

/// The fixed message of each reason, e.g. "invalid digit found in string".
std::string_view describe(NumberError error);

/// Decimal digits with an optional leading "+", fitting in 64 bits.
std::variant<std::uint64_t, NumberError> read_unsigned(std::string_view text);

}  // namespace corvane::testrun

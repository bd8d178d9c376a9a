#pragma once
// Numbers written as decimal digits where nothing may allocate: in signal handlers,
// exit hooks and a crash report's copy of captured output.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace testrun {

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

}  // namespace testrun

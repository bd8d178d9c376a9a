#pragma once
// A floating-point value in the fewest digits that read back as the same value, so that
// two different values never show alike. Written into the caller's buffer, without the
// heap, so that a forked copy can show a failed check's values too.

#include <cstddef>
#include <span>

namespace corvane::testrun {

/// Writes the digits into `buffer`; returns how many.
std::size_t place_floating(std::span<char, 64> buffer, float value);
std::size_t place_floating(std::span<char, 64> buffer, double value);
std::size_t place_floating(std::span<char, 64> buffer, long double value);

}  // namespace corvane::testrun

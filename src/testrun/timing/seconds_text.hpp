#pragma once
// Durations written as decimal seconds, the way every format shows them.

#include <chrono>
#include <string>

namespace corvane::testrun {

/// `elapsed` in seconds with exactly `decimals` decimals (0 to 9), rounded half up:
/// "0.12" for 123 ms with two. Whole numbers only, so the runner needs no
/// floating-point formatting from the C library; never an exponent, never negative.
std::string seconds_text(std::chrono::nanoseconds elapsed, int decimals);

}  // namespace corvane::testrun

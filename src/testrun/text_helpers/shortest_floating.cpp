#include "testrun/text_helpers/shortest_floating.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace corvane::testrun {
namespace {

template <class Floating>
Floating read_back(const char* text) {
  if constexpr (std::is_same_v<Floating, float>) {
    return std::strtof(text, nullptr);
  } else if constexpr (std::is_same_v<Floating, double>) {
    return std::strtod(text, nullptr);
  } else {
    return std::strtold(text, nullptr);
  }
}

// The first precision whose text reads back as the value; the type's max_digits10 always
// does, except for NaN, which never compares equal and is shown at that precision.
template <class Floating>
std::size_t place_shortest(std::span<char, 64> buffer, Floating value) {
  for (int digits = 1;; ++digits) {
    const int written = std::snprintf(buffer.data(), buffer.size(), "%.*Lg", digits,
                                      static_cast<long double>(value));
    if (digits >= std::numeric_limits<Floating>::max_digits10 ||
        read_back<Floating>(buffer.data()) == value) {
      return written < 0 ? 0 : static_cast<std::size_t>(written);
    }
  }
}

}  // namespace

std::size_t place_floating(std::span<char, 64> buffer, float value) {
  return place_shortest(buffer, value);
}
std::size_t place_floating(std::span<char, 64> buffer, double value) {
  return place_shortest(buffer, value);
}
std::size_t place_floating(std::span<char, 64> buffer, long double value) {
  return place_shortest(buffer, value);
}

}  // namespace corvane::testrun

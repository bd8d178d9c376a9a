/*
 * Works in whole nanoseconds: the time is rounded once, to the last digit shown, and only then
 * split into seconds and fraction.
 */
#include "testrun/timing/seconds_text.hpp"

#include <cstdint>

namespace corvane::testrun {

std::string seconds_text(std::chrono::nanoseconds elapsed, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  std::uint64_t unit = 1;  // nanoseconds per last shown digit
  for (int i = decimals; i < 9; ++i) unit *= 10;
  std::uint64_t scale = 1;  // last digits per second
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const auto count =
      elapsed.count() < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(elapsed.count());
  // 995 ms with two decimals is 99 units and half of one, so 100: "1.00". At nine decimals unit /
  // 2 is 0, hence the test for unit > 1.
  const std::uint64_t units = count / unit + (count % unit >= unit / 2 && unit > 1 ? 1 : 0);
  std::string text = std::to_string(units / scale);
  if (decimals == 0) return text;
  std::string fraction = std::to_string(units % scale);
  text += '.';
  text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
  return text + fraction;
}

}  // namespace corvane::testrun

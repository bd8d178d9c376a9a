// Everyday C++ that a suite under test may hold, built as GNU C++20 (what CMake gives a
// consumer that sets no standard extensions): 128-bit whole numbers, large fixtures,
// ranges without an end, and checks on numbers past a double's precision.
// Run by hostile_language_run_test, one case or a few at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <limits>
#include <ranges>
#include <string>

#include "testrun/testrun.hpp"

namespace {

// The extension's own spelling, once: -Wpedantic warns at each use of the keyword.
__extension__ using Whole128 = __int128;
__extension__ using Unsigned128 = unsigned __int128;

constexpr Whole128 two_to_the_100 = Whole128{1} << 100;

// An arena twice the size of a case's stack.
struct Arena {
  std::array<unsigned char, std::size_t{16} << 20> bytes;
};

}  // namespace

// Two 128-bit numbers shown in full, one of them past any 64-bit type.
TESTRUN_CASE(int128_eq_fails) {
  testrun::check_eq(testrun::value_text(std::numeric_limits<Unsigned128>::max()),
                    "340282366920938463463374607431768211455");
  testrun::check_eq(testrun::value_text(std::numeric_limits<Whole128>::min()),
                    "-170141183460469231731687303715884105728");
  testrun::check_eq(two_to_the_100, two_to_the_100 + 1);
}

// Whole numbers near each other as whole numbers: two timestamps 900 ns apart are
// within 1000, and numbers a double cannot tell apart are not within 0. Only the
// last two expectations fail.
TESTRUN_CASE(near_whole_numbers) {
  constexpr std::int64_t at = 1'767'225'600'123'456'789;  // nanoseconds since 1970
  testrun::expect_near(at, at + 900, 1000, "timestamps");
  testrun::expect_near(std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max(),
                       std::numeric_limits<std::uint64_t>::max(), "the widest span");
  testrun::expect_near(std::int64_t{-1}, std::uint64_t{1}, 2.5, "across signedness");
  testrun::expect_near(std::numeric_limits<std::uint64_t>::max(),
                       std::numeric_limits<std::uint64_t>::max() - 1, 0, "64 bits");
  testrun::expect_near(two_to_the_100, two_to_the_100 + 1, 0, "128 bits");
}

// A range with no end, as `std::views::iota(0)` is, where the library has ranges.
struct Endless {
  struct Sentinel {};
  struct Step {
    int value = 0;
    int operator*() const { return value; }
    Step& operator++() {
      ++value;
      return *this;
    }
    bool operator==(Sentinel) const { return false; }
  };
  Step begin() const { return {}; }
  Sentinel end() const { return {}; }
};

const std::string endless_text =
    "{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, "
    "24, 25, 26, 27, 28, 29, 30, 31, ... more than 10000 more }";

// A range with no end is shown cut, and the check returns; one with an end but no size
// is counted whole while it stays short.
TESTRUN_CASE(endless_range_text) {
  testrun::check_eq(testrun::value_text(Endless{}), endless_text);
  // Clang 14 cannot instantiate the iota_view of libstdc++ 12.
#if defined(__cpp_lib_ranges) && !defined(__clang__)
  testrun::check_eq(testrun::value_text(std::views::iota(0)), endless_text);
#endif
  std::forward_list<int> forty;
  for (int i = 40; i-- > 0;) forty.push_front(i);
  testrun::check_eq(testrun::value_text(forty),
                    "{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
                    "21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, ... 8 more }");
}

// A fixture holding a 16 MiB member, used at both ends.
struct LargeFixture {
  Arena arena{};
};

// Every byte written and read back, so that no store can be left out as unread.
TESTRUN_FIXTURE_CASE(LargeFixture, large_fixture_member) {
  for (std::size_t at = 0; at < arena.bytes.size(); ++at)
    arena.bytes[at] = static_cast<unsigned char>(at % 251);
  std::size_t wrong = 0;
  for (std::size_t at = 0; at < arena.bytes.size(); ++at)
    wrong += arena.bytes[at] != static_cast<unsigned char>(at % 251) ? 1 : 0;
  testrun::check_eq(wrong, 0u);
}

// Named for a build system's filter to leave out.
TESTRUN_CASE(only_a) {}
TESTRUN_CASE(only_b) {}
TESTRUN_CASE(only_c) {}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }

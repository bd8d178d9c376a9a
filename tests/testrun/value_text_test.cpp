// How the checks show and compare values: a side that differs must look different.

#include "testrun/value_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

#include "testrun/checks.hpp"

namespace {

using testrun::value_text;

enum class Colour : std::uint8_t { Red = 1, Blue = 7 };

struct Point {
  int x;
  int y;
};

std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.x << ", " << point.y << ")";
}

struct Opaque {
  char bytes[12];
};

TEST(ValueText, ShowsEachKindOfValue) {
  const char* const no_text = nullptr;
  const int number = 7;
  EXPECT_EQ(value_text(true), "true");
  EXPECT_EQ(value_text(-42), "-42");
  EXPECT_EQ(value_text(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(value_text(std::uint8_t{200}), "200");
  EXPECT_EQ(value_text('x'), "'x'");
  EXPECT_EQ(value_text('\''), "'\\''");
  EXPECT_EQ(value_text(std::string("tab\there \"quoted\"\n")), "\"tab\\there \\\"quoted\\\"\\n\"");
  EXPECT_EQ(value_text(std::string_view("esc\x1b bad\xff")), "\"esc\\x1b bad\\xff\"");
  EXPECT_EQ(value_text("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
  EXPECT_EQ(value_text(no_text), "nullptr");
  EXPECT_EQ(value_text(nullptr), "nullptr");
  EXPECT_EQ(value_text(0.5), "0.5");
  EXPECT_EQ(value_text(0.1f), "0.1");
  EXPECT_EQ(value_text(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(value_text(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(value_text(Colour::Blue), "7");
  EXPECT_EQ(value_text(Point{1, -2}), "(1, -2)");
  EXPECT_EQ(value_text(Opaque{}), "<unprintable 12-byte value>");
  EXPECT_TRUE(value_text(&number).starts_with("0x")) << value_text(&number);
}

TEST(ValueText, ComparesWholeNumbersByValueAndTextsAsText) {
  using testrun::detail::equal;
  EXPECT_TRUE(equal(std::size_t{3}, 3));
  EXPECT_FALSE(equal(static_cast<unsigned>(-1), -1));
  EXPECT_FALSE(equal(-1, std::numeric_limits<std::uint64_t>::max()));
  const char first[] = "same";
  const char second[] = "same";
  EXPECT_TRUE(equal(static_cast<const char*>(first), static_cast<const char*>(second)));
  EXPECT_TRUE(equal(std::string("same"), "same"));
  EXPECT_FALSE(equal(std::string_view("same"), "sam"));
  const char* const no_text = nullptr;
  EXPECT_FALSE(equal(no_text, ""));
  EXPECT_TRUE(equal(no_text, no_text));
  EXPECT_TRUE(equal(Colour::Red, Colour::Red));
}

}  // namespace

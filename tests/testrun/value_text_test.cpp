// How the checks show and compare values: a side that differs must look different.

#include "testrun/value_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <list>
#include <map>
#include <numeric>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <variant>
#include <vector>

#include "argparse/result.hpp"
#include "cli/parse.hpp"
#include "testrun/checks.hpp"

namespace testrun = corvane::testrun;
namespace argparse = corvane::argparse;

namespace {

using testrun::value_text;

// Checks the text that value_text gives for a value and how the comparison behind the checks
// treats mixed types. The small types here each take a different road to text: an enum shown as
// its number, a type with a stream operator, one with no way to print, and one with its own
// ValuePrinter. Later tests cover containers, escaping of characters that cannot be seen, and
// floating-point sides that would otherwise look alike. The last test takes records from a parsed
// command line, whose own diagnostic text is expected instead.
enum class Colour : std::uint8_t { Red = 1, Blue = 7 };

struct Point {
  int x;
  int y;
};

// It has to sit in the same namespace as Point, because value_text finds it through the argument's
// type.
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
  // An 8-bit integer is a character type to a stream, which would write a raw byte; the number is
  // wanted.
  EXPECT_EQ(value_text(std::uint8_t{200}), "200");
  EXPECT_EQ(value_text('x'), "'x'");
  EXPECT_EQ(value_text('\''), "'\\''");
  EXPECT_EQ(value_text(std::string("tab\there \"quoted\"\n")), "\"tab\\there \\\"quoted\\\"\\n\"");
  // The space after \x1b ends the escape, which would otherwise swallow the hex digits "bad". The
  // lone byte 0xff is not valid UTF-8 and is shown escaped, while the two valid bytes on the next
  // line pass through unchanged.
  EXPECT_EQ(value_text(std::string_view("esc\x1b bad\xff")), "\"esc\\x1b bad\\xff\"");
  EXPECT_EQ(value_text("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
  EXPECT_EQ(value_text(no_text), "nullptr");
  EXPECT_EQ(value_text(nullptr), "nullptr");
  EXPECT_EQ(value_text(0.5), "0.5");
  EXPECT_EQ(value_text(0.1f), "0.1");
  // The sum is not the double nearest to 0.3, so it takes 17 digits to show which value it is.
  EXPECT_EQ(value_text(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(value_text(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(value_text(Colour::Blue), "7");
  EXPECT_EQ(value_text(Point{1, -2}), "(1, -2)");
  EXPECT_EQ(value_text(Opaque{}), "<unprintable 12-byte value>");
  // The address changes between runs, so only its prefix can be checked.
  EXPECT_TRUE(value_text(&number).starts_with("0x")) << value_text(&number);
}

TEST(ValueText, ComparesWholeNumbersByValueAndTextsAsText) {
  using testrun::detail::equal;
  EXPECT_TRUE(equal(std::size_t{3}, 3));
  // The built-in == would convert -1 to unsigned and call these equal; compared by value,
  // 4294967295 and -1 differ where unsigned has 32 bits.
  EXPECT_FALSE(equal(static_cast<unsigned>(-1), -1));
  EXPECT_FALSE(equal(-1, std::numeric_limits<std::uint64_t>::max()));
  // Two arrays have two addresses, so the check below passes only if the characters are compared
  // and not the pointers.
  const char first[] = "same";
  const char second[] = "same";
  EXPECT_TRUE(equal(static_cast<const char*>(first), static_cast<const char*>(second)));
  EXPECT_TRUE(equal(std::string("same"), "same"));
  EXPECT_FALSE(equal(std::string_view("same"), "sam"));
  const char* const no_text = nullptr;
  // A null pointer is not the same as an empty text, yet it equals another null pointer.
  EXPECT_FALSE(equal(no_text, ""));
  EXPECT_TRUE(equal(no_text, no_text));
  EXPECT_TRUE(equal(Colour::Red, Colour::Red));
}

struct Money {
  long cents;
};

}  // namespace

// A specialization must be declared in a namespace that encloses the template, so the unnamed
// namespace is closed around it. It must also come before the first use of value_text on Money,
// which would otherwise instantiate the general printer.
template <>
struct testrun::ValuePrinter<Money> {
  static void print(std::string& out, const Money& money) {
    out += std::to_string(money.cents / 100) + "." + std::to_string(money.cents % 100) + " EUR";
  }
};

namespace {

TEST(ValueText, ShowsStandardContainersAndWrappersElementByElement) {
  using namespace std::chrono_literals;
  const int numbers[] = {4, 5};
  // Forty elements exceed what is shown: the text stops after the 32 values 0 to 31 and counts the
  // other 40 - 32 = 8.
  const std::vector<int> many = [] {
    std::vector<int> values(40);
    std::iota(values.begin(), values.end(), 0);
    return values;
  }();
  struct Row {
    std::string shown;
    std::string want;
  };
  // Sets and maps are expected in their sorted order, and the unordered map has a single entry
  // because its iteration order is unspecified. An optional holding an empty optional must not
  // read like an empty one, hence the outer wrapper in its text. A duration whose period has no
  // unit name shows the ratio in brackets.
  const Row rows[] = {
      {value_text(std::vector<int>{1, 2, 3}), "{ 1, 2, 3 }"},
      {value_text(std::vector<std::string>{}), "{}"},
      {value_text(std::vector<std::string>{"a", "b c"}), R"({ "a", "b c" })"},
      {value_text(std::vector<bool>{true, false}), "{ true, false }"},
      {value_text(std::list<char>{'x'}), "{ 'x' }"},
      {value_text(std::array<double, 2>{0.5, 1}), "{ 0.5, 1 }"},
      {value_text(std::span<const int>(numbers)), "{ 4, 5 }"},
      {value_text(std::set<int>{3, 1}), "{ 1, 3 }"},
      {value_text(std::map<std::string, int>{{"b", 2}, {"a", 1}}), R"({ ("a", 1), ("b", 2) })"},
      {value_text(std::unordered_map<int, int>{{7, 8}}), "{ (7, 8) }"},
      {value_text(std::vector<std::vector<int>>{{1}, {}}), "{ { 1 }, {} }"},
      {value_text(std::optional<int>(3)), "std::optional(3)"},
      {value_text(std::optional<int>()), "std::nullopt"},
      {value_text(std::optional<std::optional<int>>(std::optional<int>())),
       "std::optional(std::nullopt)"},
      {value_text(std::nullopt), "std::nullopt"},
      {value_text(std::variant<int, std::string>("a")), R"(std::variant(index 1: "a"))"},
      {value_text(std::variant<std::monostate, int>()), "std::variant(index 0: std::monostate)"},
      {value_text(std::pair<int, std::string>(1, "one")), R"((1, "one"))"},
      {value_text(std::tuple<>()), "()"},
      {value_text(std::tuple<int, char, bool>(1, 'c', false)), "(1, 'c', false)"},
      {value_text(150ms), "150ms"},
      {value_text(std::chrono::seconds(-2)), "-2s"},
      {value_text(std::chrono::microseconds(3)), "3\xc2\xb5s"},
      {value_text(std::chrono::minutes(4)), "4min"},
      {value_text(std::chrono::duration<double>(0.25)), "0.25s"},
      {value_text(std::chrono::duration<int, std::ratio<1, 3>>(2)), "2[1/3]s"},
      {value_text(std::chrono::duration<int, std::ratio<90>>(1)), "1[90]s"},
      {value_text(std::filesystem::path("/tmp/a b")), R"("/tmp/a b")"},
      {value_text(Money{1250}), "12.50 EUR"},
      {value_text(std::vector<Money>{{100}}), "{ 1.0 EUR }"},
      {value_text(many),
       "{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, "
       "24, 25, 26, 27, 28, 29, 30, 31, ... 8 more }"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.shown, row.want);
}

// Characters that show as nothing or as a plain space would make two different texts
// look alike.
TEST(ValueText, EscapesInvisibleAndLookAlikeCharacters) {
  // Some literals are cut before the "b" because a hex escape takes every hex digit that follows
  // it, and "b" is one. The "x" after the byte order mark is not, so that text needs no cut.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"a\xc2\xa0"
       "b",
       R"("a\u{a0}b")"},  // no-break space
      {"a\xe2\x80\x8b"
       "b",
       R"("a\u{200b}b")"},                  // zero-width space
      {"\xef\xbb\xbfx", R"("\u{feff}x")"},  // byte order mark
      {"a\xe2\x80\xae"
       "b",
       R"("a\u{202e}b")"},                                           // right-to-left override
      {"\xe3\x80\x80", R"("\u{3000}")"},                             // ideographic space
      {"\xc2\xad", R"("\u{ad}")"},                                   // soft hyphen
      {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},  // visible: as they are
  };
  for (const auto& [text, want] : rows) EXPECT_EQ(value_text(text), want) << want;
}

// UTF-8 of one code point.
std::string utf8(char32_t code_point) {
  std::string text;
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    text += static_cast<char>(0xC0 | (code_point >> 6));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    // The lead byte takes the top bits and each later byte the next six. For 0x200F that gives
    // 0xE2, 0x80, 0x8F.
    text += static_cast<char>(0xE0 | (code_point >> 12));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code_point >> 18));
    text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return text;
}

// Each range of invisible characters holds at both ends, and the visible neighbours
// just outside it stay as they are.
TEST(ValueText, EscapesEachInvisibleRangeToItsLastCharacter) {
  // The values come in pairs, the first and last character of each of five ranges.
  const char32_t escaped[] = {0x2000, 0x200F, 0x2028, 0x202F,  0x205F,
                              0x206F, 0xFE00, 0xFE0F, 0xE0000, 0xE0FFF};
  for (const char32_t code_point : escaped) {
    char number[16];
    // The %x format gives lowercase digits without leading zeros, the form expected between the
    // braces.
    std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(code_point));
    EXPECT_EQ(value_text(utf8(code_point)), "\"\\u{" + std::string(number) + "}\"") << number;
  }
  // A hyphen, a per mille sign, a tetragram, a superscript zero, a presentation comma.
  const char32_t shown[] = {0x2010, 0x2030, 0x205E, 0x2070, 0xFE10};
  // The code point is cast for the failure message because C++20 deletes the stream operator for
  // char32_t on narrow streams.
  for (const char32_t code_point : shown)
    EXPECT_EQ(value_text(utf8(code_point)), "\"" + utf8(code_point) + "\"")
        << static_cast<unsigned>(code_point);
}

// Different values never look alike, even across floating-point types.
TEST(ValueText, AFloatAgainstADoubleShowsTheDigitsThatTellThemApart) {
  struct Row {
    std::pair<std::string, std::string> sides;
    std::string left;
    std::string right;
  };
  // Shown alone, 0.1f and 0.1 would both read "0.1". Widened to double, the float is
  // 0.10000000149011612, so its side gets those digits. The second row does the same one type up
  // and relies on long double being wider than double. In the last two rows the values are equal,
  // so the short text stays.
  const Row rows[] = {
      {testrun::detail::side_texts(0.1f, 0.1), "0.10000000149011612", "0.1"},
      {testrun::detail::side_texts(0.1L, 0.1), "0.1", "0.10000000000000000555"},
      {testrun::detail::side_texts(0.5f, 0.5), "0.5", "0.5"},
      {testrun::detail::side_texts(0.1, 0.1), "0.1", "0.1"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.sides.first, row.left);
    EXPECT_EQ(row.sides.second, row.right);
  }
}

// The grammar's records print as their one-line diagnostic text.
TEST(ValueText, ShowsTheGrammarsRecordsAsTheirDiagnosticText) {
  const argparse::Result<corvane::Cli> parsed =
      corvane::parse_command_line({"corvane", "ring", "alice"});
  // The assertions end the test before a missing value or command is read.
  ASSERT_TRUE(parsed.has_value());
  // Inside a record an optional member reads as Some(...) or None, not as the std::optional text
  // expected further up.
  EXPECT_EQ(value_text(parsed.value()),
            R"(Cli { command: Some(Ring { target: "alice", from: None }) })");
  ASSERT_TRUE(parsed.value().command.has_value());
  EXPECT_EQ(value_text(*parsed.value().command), R"(Ring { target: "alice", from: None })");
  EXPECT_EQ(value_text(corvane::Cli{}), "Cli { command: None }");
  // A record on its own, as a check on one member of the variant meets it.
  const auto* ring = parsed.value().command->get_if<corvane::Commands::Ring>();
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(value_text(*ring), R"(Ring { target: "alice", from: None })");
  EXPECT_EQ(value_text(corvane::live::Signoff{"me", std::nullopt, std::nullopt}),
            R"(Signoff { id: "me", has_psyche: None, message: None })");
}

}  // namespace

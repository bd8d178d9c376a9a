#include "testrun/value_text.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "testrun/text_helpers/shortest_floating.hpp"
#include "text/decimal_digits.hpp"
#include "text/escape.hpp"

namespace corvane::testrun::detail {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Characters that show as nothing, or as a plain space, on a terminal: two texts that
// differ only in them would otherwise look the same. Spaces other than U+0020, the
// format characters (zero-width ones, direction marks and overrides, the byte order
// mark, tags), fillers and the variation selectors.
constexpr CodePointRange invisible_characters[] = {
    {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},
    {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x206F},
    {0x2800, 0x2800}, {0x3000, 0x3000}, {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0}, {0xFFF9, 0xFFFB}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool escaped_by_number(char32_t code_point) {
  if (text::is_control(code_point)) return true;
  for (const CodePointRange& range : invisible_characters) {
    if (code_point >= range.first && code_point <= range.last) return true;
  }
  return false;
}

// Bytes that are not UTF-8 stay visible as themselves, since the point of showing a
// value is to show which bytes it holds.
constexpr text::EscapePolicy escapes(std::span<const text::ShortEscape> short_escapes) {
  return {short_escapes, escaped_by_number, /*ascii_as_byte=*/true, text::InvalidBytes::Hex,
          text::HexCase::Lower};
}

template <class Floating>
void append_shortest(std::string& out, Floating value) {
  char buffer[64];
  out.append(buffer, place_floating(buffer, value));
}

}  // namespace

namespace {

struct NamedTick {
  std::intmax_t numerator;
  std::intmax_t denominator;
  std::string_view unit;
};

constexpr NamedTick named_ticks[] = {
    {1, 1'000'000'000, "ns"}, {1, 1'000'000, "\xc2\xb5s"},
    {1, 1'000, "ms"},         {1, 1, "s"},
    {60, 1, "min"},           {3'600, 1, "h"},
    {86'400, 1, "d"},
};

}  // namespace

void append_quoted_text(std::string& out, std::string_view text) {
  out += '"';
  text::append_escaped(out, text, escapes(text::double_quoted_escapes));
  out += '"';
}

void append_quoted_character(std::string& out, char character) {
  out += '\'';
  text::append_escaped(out, std::string_view(&character, 1), escapes(text::single_quoted_escapes));
  out += '\'';
}

void append_floating(std::string& out, float value) { append_shortest(out, value); }
void append_floating(std::string& out, double value) { append_shortest(out, value); }
void append_floating(std::string& out, long double value) { append_shortest(out, value); }

void append_pointer(std::string& out, const volatile void* address) {
  if (address == nullptr) {
    out += "nullptr";
    return;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", const_cast<const void*>(address));
  out += buffer;
}

void append_streamed(std::string& out, const void* value,
                     void (*write)(std::ostream& out, const void* value)) {
  std::ostringstream stream;
  write(stream, value);
  out += stream.str();
}

void append_unprintable(std::string& out, std::size_t size) {
  out += "<unprintable ";
  out += std::to_string(size);
  out += "-byte value>";
}

void append_duration_unit(std::string& out, std::intmax_t numerator, std::intmax_t denominator) {
  for (const NamedTick& tick : named_ticks) {
    if (tick.numerator == numerator && tick.denominator == denominator) {
      out += tick.unit;
      return;
    }
  }
  out += '[';
  out += std::to_string(numerator);
  if (denominator != 1) {
    out += '/';
    out += std::to_string(denominator);
  }
  out += "]s";
}

void append_elements_left(std::string& out, std::size_t left, bool uncounted) {
  out += uncounted ? ", ... more than " : ", ... ";
  out += std::to_string(left);
  out += " more";
}

void append_wide_magnitude(std::string& out, bool negative, std::uint64_t high, std::uint64_t low) {
  text::WideDigitBuffer digits;
  if (negative) out += '-';
  out += text::decimal_digits(high, low, digits);
}

}  // namespace corvane::testrun::detail

#include "testrun/value_text.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "text/escape.hpp"

namespace testrun::detail {
namespace {

constexpr text::ShortEscape text_escapes[] = {
    {U'"', "\\\""}, {U'\\', "\\\\"}, {U'\t', "\\t"}, {U'\n', "\\n"}, {U'\r', "\\r"}, {U'\0', "\\0"},
};
constexpr text::ShortEscape character_escapes[] = {
    {U'\'', "\\'"}, {U'\\', "\\\\"}, {U'\t', "\\t"}, {U'\n', "\\n"}, {U'\r', "\\r"}, {U'\0', "\\0"},
};

// Bytes that are not UTF-8 stay visible as themselves, since the point of showing a
// value is to show which bytes it holds.
constexpr text::EscapePolicy escapes(std::span<const text::ShortEscape> short_escapes) {
  return {short_escapes, text::is_control, /*ascii_as_byte=*/true, text::InvalidBytes::Hex,
          text::HexCase::Lower};
}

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
std::string shortest_text(Floating value) {
  char buffer[64];
  for (int digits = 1;; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*Lg", digits, static_cast<long double>(value));
    if (digits >= std::numeric_limits<Floating>::max_digits10 ||
        read_back<Floating>(buffer) == value) {
      return buffer;
    }
  }
}

}  // namespace

std::string quoted_text(std::string_view text) {
  std::string quoted = "\"";
  text::append_escaped(quoted, text, escapes(text_escapes));
  quoted += '"';
  return quoted;
}

std::string quoted_character(char character) {
  std::string quoted = "'";
  text::append_escaped(quoted, std::string_view(&character, 1), escapes(character_escapes));
  quoted += '\'';
  return quoted;
}

std::string floating_text(float value) { return shortest_text(value); }
std::string floating_text(double value) { return shortest_text(value); }
std::string floating_text(long double value) { return shortest_text(value); }

std::string pointer_text(const volatile void* address) {
  if (address == nullptr) return "nullptr";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", const_cast<const void*>(address));
  return buffer;
}

std::string streamed_text(const void* value, void (*write)(std::ostream& out, const void* value)) {
  std::ostringstream out;
  write(out, value);
  return out.str();
}

std::string unprintable_text(std::size_t size) {
  return "<unprintable " + std::to_string(size) + "-byte value>";
}

}  // namespace testrun::detail

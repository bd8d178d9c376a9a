#pragma once
// One escaper for every place that repeats text it does not control. The uses differ in
// what they escape and how (a parser message quotes words between apostrophes, the
// diagnostic text quotes between double quotes and escapes unprintable characters too),
// so each use names its policy; the walk over the text is the same for all.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane::text {

/// A character written as a fixed escape, e.g. U+000A as "\n".
struct ShortEscape {
  char32_t code_point;
  std::string_view escape;
};

/// The short escapes of a text between double quotes, as C++ spells them: the quote,
/// the backslash, tab, line feed, carriage return and NUL.
inline constexpr ShortEscape double_quoted_escapes[] = {
    {U'"', "\\\""}, {U'\\', "\\\\"}, {U'\t', "\\t"}, {U'\n', "\\n"}, {U'\r', "\\r"}, {U'\0', "\\0"},
};
/// The same for a character between apostrophes: the apostrophe instead of the quote.
inline constexpr ShortEscape single_quoted_escapes[] = {
    {U'\'', "\\'"}, {U'\\', "\\\\"}, {U'\t', "\\t"}, {U'\n', "\\n"}, {U'\r', "\\r"}, {U'\0', "\\0"},
};

/// The short escapes of an unquoted word that must stay on one line: line feed, tab and
/// carriage return.
inline constexpr ShortEscape line_escapes[] = {
    {U'\n', "\\n"},
    {U'\t', "\\t"},
    {U'\r', "\\r"},
};

/// How bytes that are not well-formed UTF-8 are shown.
enum class InvalidBytes : std::uint8_t {
  Hex,        ///< each byte as `\xHH`
  BracedHex,  ///< each byte as `\x{HH}`
  Replace,    ///< each maximal ill-formed subpart as U+FFFD
};

enum class HexCase : std::uint8_t { Upper, Lower };

/// What an escaper escapes, and in which form.
struct EscapePolicy {
  /// Characters with an escape of their own; looked up first.
  std::span<const ShortEscape> short_escapes;
  /// Any other character this returns true for is written by its number: `\u{HH}`
  /// (no leading zeros), or `\xHH` for one below U+0080 when `ascii_as_byte` is set.
  /// Printable ASCII (U+0020..U+007E) is never asked about: it shows as itself unless it
  /// has a short escape.
  bool (*escape_by_number)(char32_t code_point);
  bool ascii_as_byte;
  InvalidBytes invalid_bytes;
  HexCase hex_case;
};

/// Control characters: C0, DEL and C1. C1 ones are valid UTF-8 but move terminals
/// around just like C0 ones (U+009B opens an escape sequence, U+0085 ends a line).
constexpr bool is_control(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

/// Appends `text` to `out`, escaped by `policy`.
void append_escaped(std::string& out, std::string_view text, const EscapePolicy& policy);

/// `text` escaped by `policy`.
std::string escaped(std::string_view text, const EscapePolicy& policy);

}  // namespace corvane::text

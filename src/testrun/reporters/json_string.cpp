/*
 * Repairs the bytes to well-formed UTF-8, then copies them one at a time, replacing those JSON or
 * a terminal would act on with escapes.
 */
#include "testrun/reporters/json_string.hpp"

#include "text/escape.hpp"
#include "text/utf8.hpp"

namespace corvane::testrun {
namespace {

constexpr char hex[] = "0123456789abcdef";

// Writes two hex digits after a fixed `00`, so it holds only up to FF: 0x85 gives 8, then 5.
void append_unicode_escape(std::string& literal, char32_t code_point) {
  literal += "\\u00";
  literal += hex[(code_point >> 4) & 0xF];
  literal += hex[code_point & 0xF];
}

}  // namespace

std::string json_string(std::string_view bytes) { return '"' + json_string_content(bytes) + '"'; }

std::string json_string_content(std::string_view bytes) {
  const std::string text = ::corvane::text::repair_utf8(bytes);
  std::string literal;
  literal.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '"':
        literal += "\\\"";
        continue;
      case '\\':
        literal += "\\\\";
        continue;
      case '\n':
        literal += "\\n";
        continue;
      case '\r':
        literal += "\\r";
        continue;
      case '\t':
        literal += "\\t";
        continue;
      default:
        break;
    }
    const auto byte = static_cast<unsigned char>(c);
    // The text is well-formed UTF-8 by now, so a C1 control is the pair C2 80..C2 9F.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      // In a C2 pair the second byte equals the code point: C2 85 is U+0085. The extra `++i` skips
      // that byte, now part of the escape.
      if (::corvane::text::is_control(next)) {
        append_unicode_escape(literal, next);
        ++i;
        continue;
      }
    }
    // The bound spares bytes inside longer sequences: C3 85 is a letter, and its 85 must not be
    // taken for a control.
    if (byte < 0x80 && ::corvane::text::is_control(byte)) {
      append_unicode_escape(literal, byte);
    } else {
      literal += c;
    }
  }
  return literal;
}

}  // namespace corvane::testrun

#include "testrun/reporters/json_string.hpp"

#include "text/utf8.hpp"

namespace testrun {

std::string json_string(std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  const std::string text = ::text::repair_utf8(bytes);
  std::string literal;
  literal.reserve(text.size() + 2);
  literal += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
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
    if (byte < 0x20 || byte == 0x7F) {
      literal += "\\u00";
      literal += hex[byte >> 4];
      literal += hex[byte & 0xF];
    } else {
      literal += c;
    }
  }
  literal += '"';
  return literal;
}

}  // namespace testrun

#include "testrun/display_text.hpp"

#include "testrun/utf8.hpp"

namespace testrun {

std::string display_text(std::string_view text) {
  const std::string decoded = decode_utf8_lossy(text);
  std::string shown;
  shown.reserve(decoded.size());
  for (const char c : decoded) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    switch (c) {
      case '\n':
        shown += "\\n";
        break;
      case '\t':
        shown += "\\t";
        break;
      case '\r':
        shown += "\\r";
        break;
      default: {
        constexpr char digits[] = "0123456789abcdef";
        shown += "\\x";
        shown += digits[byte >> 4];
        shown += digits[byte & 0xF];
      }
    }
  }
  return shown;
}

}  // namespace testrun

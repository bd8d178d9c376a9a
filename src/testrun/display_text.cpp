#include "testrun/display_text.hpp"

#include <cstddef>

#include "testrun/utf8.hpp"

namespace testrun {

std::string display_text(std::string_view text) {
  const std::string decoded = decode_utf8_lossy(text);
  std::string shown;
  shown.reserve(decoded.size());
  constexpr char digits[] = "0123456789abcdef";
  for (std::size_t at = 0; at < decoded.size(); ++at) {
    const char c = decoded[at];
    const auto byte = static_cast<unsigned char>(c);
    // U+0080..U+009F are control characters too: some terminals obey them as they
    // obey ESC sequences (U+009B opens one) and U+0085 ends a line for others.
    if (byte == 0xC2 && at + 1 < decoded.size()) {
      const auto next = static_cast<unsigned char>(decoded[at + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        shown += "\\u{";
        shown += digits[next >> 4];
        shown += digits[next & 0xF];
        shown += '}';
        ++at;
        continue;
      }
    }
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
        shown += "\\x";
        shown += digits[byte >> 4];
        shown += digits[byte & 0xF];
      }
    }
  }
  return shown;
}

}  // namespace testrun

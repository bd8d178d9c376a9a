/*
 * Decodes the UTF-8 sequence at the front of a text and, built on that, walks a whole text until
 * its end or the first malformed sequence.
 */
#include "utf8.hpp"

namespace argparse::detail {

Decoded decode_utf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};

  std::size_t length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1Fu, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0Fu, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07u, min = 0x10000;
  } else {
    return {};  // continuation byte, C0/C1 (always overlong) or F5..FF
  }
  // Must come before the loop, which reads `length` bytes without a bounds check of its own.
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(i);
    if ((b & 0xC0u) != 0x80u) return {};
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // `min` is what refuses overlong forms: E0 80 80 has a valid lead and continuations but gives 0,
  // below 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return {cp, length};
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Most words are ASCII; skip them without decoding.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = decode_utf8(text.substr(i));
    // A length of 0 would leave `i` where it is and the loop would never end.
    if (d.length == 0) return false;
    i += d.length;
  }
  return true;
}

}  // namespace argparse::detail

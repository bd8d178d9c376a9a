#include "text/utf8.hpp"

namespace corvane::text {

Decoded decode_utf8(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t length = 0;
  char32_t cp = 0;
  // The second byte's range rules out overlong forms, surrogates and values past
  // U+10FFFF before they are decoded; the later bytes are plain continuations.
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0Fu;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07u;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return {0, 1, false};  // a continuation byte, C0/C1 (always overlong) or F5..FF
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {0, i, false};
    const unsigned char b = byte(i);
    const unsigned char low = i == 1 ? second_low : 0x80;
    const unsigned char high = i == 1 ? second_high : 0xBF;
    if (b < low || b > high) return {0, i, false};
    cp = (cp << 6) | (b & 0x3Fu);
  }
  return {cp, length, true};
}

bool is_valid_utf8(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at != end) {
    // Most words are ASCII; skip them without decoding.
    if (static_cast<unsigned char>(*at) < 0x80) {
      ++at;
      continue;
    }
    const Decoded d = decode_utf8(std::string_view(at, static_cast<std::size_t>(end - at)));
    if (!d.well_formed) return false;
    at += d.length;
  }
  return true;
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Decoded d = decode_utf8(bytes.substr(i));
    if (d.well_formed) {
      out.append(bytes.substr(i, d.length));
    } else {
      out.append(replacement_character);
    }
    i += d.length;
  }
  return out;
}

}  // namespace corvane::text

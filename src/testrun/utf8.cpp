/*
 * Checks bytes for well-formed UTF-8 and repairs them. Both public functions walk the input with
 * the same helper, whose signed result carries the verdict in its sign and the bytes to step over
 * in its magnitude. It is never zero, so both loops advance. Validation stops at the first
 * negative result; lossy decoding writes one replacement character for it and goes on.
 */
#include "testrun/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace testrun {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `at`, or the length of the
// maximal ill-formed prefix negated (at least one byte), so that a decoder
// replaces exactly what the Unicode recommendation says it should.
int sequence_length(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  if (lead < 0x80) return 1;
  int length = 0;
  // Only the second byte's range depends on the lead: the narrower limits below exclude overlong
  // forms after E0 and F0, surrogates after ED, and values past U+10FFFF after F4.
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (at + static_cast<std::size_t>(i) >= bytes.size()) return -i;
    const auto next = static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    const std::uint8_t low = i == 1 ? second_low : 0x80;
    const std::uint8_t high = i == 1 ? second_high : 0xBF;
    // The offending byte is not counted, so it starts the next sequence: E2 82 41 gives -2, and
    // the 41 survives as "A".
    if (next < low || next > high) return -i;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const int length = sequence_length(bytes, at);
    if (length < 0) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const int length = sequence_length(bytes, at);
    if (length > 0) {
      text.append(bytes.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    } else {
      text.append(replacement_character);
      at += static_cast<std::size_t>(-length);
    }
  }
  return text;
}

}  // namespace testrun

#pragma once
// UTF-8 decoding for text that arrives as arbitrary bytes (command-line words, captured
// output, hand-built records).

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::text {

/// One step of decoding at the front of some bytes. A well-formed sequence gives its
/// code point and length. Otherwise `length` is the maximal ill-formed subpart (at least
/// one byte): the bytes that one replacement character stands for, as Unicode
/// recommends. Overlong forms, encoded surrogates and values above U+10FFFF are never
/// well formed.
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool well_formed = false;
};

/// Decodes the sequence at the front of `bytes`, which must not be empty.
Decoded decode_utf8(std::string_view bytes);

/// Whether `bytes` is well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

/// `bytes` as valid UTF-8: each maximal ill-formed subpart becomes U+FFFD.
std::string repair_utf8(std::string_view bytes);

/// U+FFFD REPLACEMENT CHARACTER, encoded.
inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace corvane::text

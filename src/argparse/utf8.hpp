#pragma once
// Strict UTF-8 checking and decoding: user words arrive as arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace argparse::detail {

/// Whether `text` is well-formed UTF-8: no stray continuation bytes, no overlong
/// forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
bool is_valid_utf8(std::string_view text);

/// One step of decoding: the code point at the front of `text` and how many bytes it
/// takes. `length` is 0 when the front is not a well-formed sequence (then the caller
/// treats one byte as invalid). `text` must not be empty.
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;
};
Decoded decode_utf8(std::string_view text);

}  // namespace argparse::detail

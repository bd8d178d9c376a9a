/*
 * Turns text of arbitrary bytes into escaped text in one pass from left to right. Characters to
 * keep gather in a run that is copied by one append; anything else first flushes the run, then
 * writes its own form. The policy chooses that form: ill-formed bytes are dealt with first, then
 * the short escapes, then the escape by number. Each branch moves `i` on by the decoded length,
 * and the branches that wrote something also restart the run there.
 */
#include "text/escape.hpp"

#include <cstddef>

#include "text/utf8.hpp"

namespace corvane::text {
namespace {

// Digits come off the low end first, so they wait in `buf` and go out backwards: 0x1B with at
// least two digits gives `1B`, 0 with at least one gives `0`. Eight places hold any 32-bit value.
void append_hex(std::string& out, std::uint32_t n, std::string_view digits, int min_digits) {
  char buf[8];
  int count = 0;
  do {
    buf[count++] = digits[n & 0xFu];
    n >>= 4;
  } while ((n != 0 || count < min_digits) && count < 8);
  while (count > 0) out += buf[--count];
}

std::string_view short_escape(const EscapePolicy& policy, char32_t cp) {
  for (const ShortEscape& e : policy.short_escapes) {
    if (e.code_point == cp) return e.escape;
  }
  return {};
}

}  // namespace

void append_escaped(std::string& out, std::string_view text, const EscapePolicy& policy) {
  const std::string_view digits =
      policy.hex_case == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Printable ASCII is kept unless it has a short escape; which ones do is worked out
  // once, so that the common character costs a test of one bit.
  std::uint64_t short_low = 0;   // U+0000..U+003F
  std::uint64_t short_high = 0;  // U+0040..U+007F
  for (const ShortEscape& e : policy.short_escapes) {
    // Shifting by 64 or more is undefined, hence the range tests. Escapes for characters from
    // U+0080 on set no bit; `short_escape` still finds them.
    if (e.code_point < 0x40) short_low |= std::uint64_t{1} << e.code_point;
    if (e.code_point >= 0x40 && e.code_point < 0x80)
      short_high |= std::uint64_t{1} << (e.code_point - 0x40);
  }
  const auto has_short = [&](unsigned char b) {
    return b < 0x40 ? (short_low >> b) & 1u : (short_high >> (b - 0x40)) & 1u;
  };

  // Characters kept as they are go out in runs rather than one by one.
  std::size_t run_start = 0;
  std::size_t i = 0;
  const auto flush_run = [&] { out.append(text.data() + run_start, i - run_start); };
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F && !has_short(b)) {
      ++i;
      continue;
    }
    const Decoded d = b < 0x80 ? Decoded{b, 1, true} : decode_utf8(text.substr(i));
    if (!d.well_formed) {
      flush_run();
      if (policy.invalid_bytes == InvalidBytes::Replace) {
        out += replacement_character;
      } else {
        const bool braced = policy.invalid_bytes == InvalidBytes::BracedHex;
        for (std::size_t k = 0; k < d.length; ++k) {
          out += braced ? "\\x{" : "\\x";
          append_hex(out, static_cast<unsigned char>(text[i + k]), digits, 2);
          if (braced) out += '}';
        }
      }
      i += d.length;
      run_start = i;
      continue;
    }
    const std::string_view escape = short_escape(policy, d.code_point);
    if (!escape.empty()) {
      flush_run();
      out += escape;
    } else if (policy.escape_by_number != nullptr && policy.escape_by_number(d.code_point)) {
      flush_run();
      if (d.code_point < 0x80 && policy.ascii_as_byte) {
        out += "\\x";
        append_hex(out, d.code_point, digits, 2);
      } else {
        out += "\\u{";
        append_hex(out, d.code_point, digits, 1);
        out += '}';
      }
    } else {
      // A kept character leaves `run_start` alone and so joins the open run.
      i += d.length;
      continue;
    }
    i += d.length;
    run_start = i;
  }
  flush_run();
}

std::string escaped(std::string_view text, const EscapePolicy& policy) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text, policy);
  return out;
}

}  // namespace corvane::text

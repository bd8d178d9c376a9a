#include "quote.hpp"

#include "utf8.hpp"

namespace argparse::detail {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

void append_hex_byte(std::string& out, unsigned char b) {
  out += "\\x";
  out += hex_digits[b >> 4];
  out += hex_digits[b & 0x0F];
}

}  // namespace

std::string escaped(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  std::size_t i = 0;
  while (i < word.size()) {
    const Decoded d = decode_utf8(word.substr(i));
    if (d.length == 0) {
      append_hex_byte(out, static_cast<unsigned char>(word[i]));
      ++i;
      continue;
    }
    const char32_t cp = d.code_point;
    switch (cp) {
      case U'\n':
        out += "\\n";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\'':
        out += "\\'";
        break;
      default:
        if (cp < 0x20 || cp == 0x7F) {
          append_hex_byte(out, static_cast<unsigned char>(cp));
        } else if (cp >= 0x80 && cp <= 0x9F) {
          // C1 controls are valid UTF-8 but move terminals around just like C0 ones.
          out += "\\u{";
          out += hex_digits[cp >> 4];
          out += hex_digits[cp & 0x0F];
          out += '}';
        } else {
          out.append(word.substr(i, d.length));
        }
    }
    i += d.length;
  }
  return out;
}

std::string quoted(std::string_view word) {
  std::string out = "'";
  out += escaped(word);
  out += '\'';
  return out;
}

}  // namespace argparse::detail

#pragma once
// Reads a quoted diagnostic text back into the text it renders, so a fuzzer can check
// that rendering loses nothing. Independent of the renderer on purpose.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzzing {

/// Appends the UTF-8 encoding of `cp` (which must be a Unicode scalar value).
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

/// Whether `s` is well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
inline bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80           ? 1
                      : (b >> 5) == 0x6  ? 2
                      : (b >> 4) == 0xE  ? 3
                      : (b >> 3) == 0x1E ? 4
                                         : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

/// The bytes that the quoted rendering `rendered` stands for; none when it is malformed.
inline std::optional<std::string> read_quoted_text(std::string_view rendered) {
  if (rendered.size() < 2 || rendered.front() != '"' || rendered.back() != '"') return std::nullopt;
  std::string_view body = rendered.substr(1, rendered.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '"') return std::nullopt;  // a bare quote must have been escaped
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == body.size()) return std::nullopt;
    switch (body[i]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '0':
        out += '\0';
        break;
      case 'x': {
        // A byte that is not part of well-formed UTF-8: exactly two lower-case digits,
        // and never an ASCII byte, which always has a form of its own.
        if (i + 4 >= body.size() || body[i + 1] != '{' || body[i + 4] != '}') return std::nullopt;
        int byte = 0;
        for (char h : body.substr(i + 2, 2)) {
          int v = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
          if (v < 0) return std::nullopt;
          byte = byte * 16 + v;
        }
        if (byte < 0x80) return std::nullopt;
        out += static_cast<char>(byte);
        i += 4;
        break;
      }
      case 'u': {
        std::size_t close = body.find('}', i);
        if (i + 1 >= body.size() || body[i + 1] != '{' || close == std::string_view::npos)
          return std::nullopt;
        std::string_view hex = body.substr(i + 2, close - i - 2);
        if (hex.empty() || hex.size() > 6 || hex.front() == '0') return std::nullopt;
        char32_t cp = 0;
        for (char h : hex) {
          int v = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
          if (v < 0) return std::nullopt;  // lower-case hexadecimal only
          cp = cp * 16 + static_cast<char32_t>(v);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        append_utf8(out, cp);
        i = close;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace fuzzing

#include "argparse/quote.hpp"

#include "text/escape.hpp"

namespace corvane::argparse::detail {

namespace {

// Inside apostrophes, an apostrophe or a backslash of the word must not read as the end
// of the quote or as the start of an escape.
constexpr text::ShortEscape kQuotingEscapes[] = {
    {U'\n', "\\n"}, {U'\t', "\\t"}, {U'\r', "\\r"}, {U'\\', "\\\\"}, {U'\'', "\\'"},
};

constexpr text::EscapePolicy kQuoting{kQuotingEscapes, text::is_control, /*ascii_as_byte=*/true,
                                      text::InvalidBytes::Hex, text::HexCase::Upper};

constexpr text::EscapePolicy kUnquoted{text::line_escapes, text::is_control, /*ascii_as_byte=*/true,
                                       text::InvalidBytes::Hex, text::HexCase::Upper};

// Whether `word` comes out of escaping under `policy` as it is: the escaping keeps printable
// ASCII that has no short escape of its own. Most words are such, and are copied at once.
bool kept_as_is(std::string_view word, const text::EscapePolicy& policy) {
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
    for (const text::ShortEscape& e : policy.short_escapes) {
      if (e.code_point == byte) return false;
    }
  }
  return true;
}

void append_under(std::string& out, std::string_view word, const text::EscapePolicy& policy) {
  if (kept_as_is(word, policy)) {
    out.append(word);
  } else {
    text::append_escaped(out, word, policy);
  }
}

}  // namespace

std::string escaped(std::string_view word) { return text::escaped(word, kQuoting); }

std::string quoted(std::string_view word) {
  std::string out;
  append_quoted(out, word);
  return out;
}

void append_quoted(std::string& out, std::string_view word) {
  out += '\'';
  append_under(out, word, kQuoting);
  out += '\'';
}

std::string shown_unquoted(std::string_view word) {
  std::string out;
  append_shown_unquoted(out, word);
  return out;
}

void append_shown_unquoted(std::string& out, std::string_view word) {
  append_under(out, word, kUnquoted);
}

}  // namespace corvane::argparse::detail

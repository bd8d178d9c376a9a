#include "argparse/quote.hpp"

#include "text/escape.hpp"

namespace argparse::detail {

namespace {

constexpr text::ShortEscape kControlEscapes[] = {
    {U'\n', "\\n"},
    {U'\t', "\\t"},
    {U'\r', "\\r"},
};

// Inside apostrophes, an apostrophe or a backslash of the word must not read as the end
// of the quote or as the start of an escape.
constexpr text::ShortEscape kQuotingEscapes[] = {
    {U'\n', "\\n"}, {U'\t', "\\t"}, {U'\r', "\\r"}, {U'\\', "\\\\"}, {U'\'', "\\'"},
};

constexpr text::EscapePolicy kQuoting{kQuotingEscapes, text::is_control, /*ascii_as_byte=*/true,
                                      text::InvalidBytes::Hex, text::HexCase::Upper};

constexpr text::EscapePolicy kUnquoted{kControlEscapes, text::is_control, /*ascii_as_byte=*/true,
                                       text::InvalidBytes::Hex, text::HexCase::Upper};

}  // namespace

std::string escaped(std::string_view word) { return text::escaped(word, kQuoting); }

std::string quoted(std::string_view word) {
  std::string out = "'";
  text::append_escaped(out, word, kQuoting);
  out += '\'';
  return out;
}

std::string shown_unquoted(std::string_view word) { return text::escaped(word, kUnquoted); }

}  // namespace argparse::detail

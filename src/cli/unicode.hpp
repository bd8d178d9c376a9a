#pragma once
// Character properties the diagnostic text needs, from generated Unicode tables.

#include <string_view>

namespace corvane::unicode {

/// Whether `code_point` is not printable: general category Cc, Cf, Cs, Co, Cn, Zl, Zp,
/// or Zs other than U+0020. Values above U+10FFFF count as not printable.
bool is_not_printable(char32_t code_point);

/// Whether `code_point` has the Grapheme_Extend property (it joins the preceding
/// character, as combining accents do).
bool is_grapheme_extend(char32_t code_point);

/// The Unicode version the tables were generated from, e.g. "15.0.0".
std::string_view tables_version();

}  // namespace corvane::unicode

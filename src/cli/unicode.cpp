#include "cli/unicode.hpp"

#include <algorithm>
#include <span>

namespace corvane::unicode {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;  // inclusive
};

#include "cli/unicode_tables.inc"

bool in_table(std::span<const CodePointRange> table, char32_t cp) {
  // First range whose end is not below cp; cp is inside iff that range starts at or before it.
  auto it = std::partition_point(table.begin(), table.end(),
                                 [cp](const CodePointRange& r) { return r.last < cp; });
  return it != table.end() && it->first <= cp;
}

}  // namespace

bool is_not_printable(char32_t code_point) {
  // Most text is ASCII; keep it off the table search.
  if (code_point < 0x80) return code_point < 0x20 || code_point == 0x7F;
  if (code_point > 0x10FFFF) return true;
  return in_table(kNotPrintable, code_point);
}

bool is_grapheme_extend(char32_t code_point) {
  // ASCII and Latin-1 lie below the first entry; keep them off the table search.
  if (code_point < kGraphemeExtend[0].first) return false;
  return in_table(kGraphemeExtend, code_point);
}

std::string_view tables_version() { return kUnicodeVersion; }

}  // namespace corvane::unicode

#pragma once
// Showing a user's word inside a message or a usage line: whatever its bytes, the result
// is printable and reads back unambiguously.

#include <string>
#include <string_view>

namespace corvane::argparse::detail {

/// `word` with control characters (C0, DEL, C1), invalid UTF-8 bytes, backslash and
/// apostrophe escaped (`\n`, `\t`, `\r`, `\x1B`, `\u{85}`, `\xFF`, `\\`, `\'`); any
/// other character is kept as it is.
std::string escaped(std::string_view word);

/// `escaped(word)` between apostrophes, the form every message quotes a word in.
std::string quoted(std::string_view word);
/// Appends `quoted(word)` to `out`.
void append_quoted(std::string& out, std::string_view word);

/// `word` as a usage line shows it, unquoted: only control characters and invalid bytes
/// are escaped, as `escaped` writes them; apostrophes and backslashes stay.
std::string shown_unquoted(std::string_view word);
/// Appends `shown_unquoted(word)` to `out`.
void append_shown_unquoted(std::string& out, std::string_view word);

}  // namespace corvane::argparse::detail

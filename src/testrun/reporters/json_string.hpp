#pragma once
// Any bytes as a JSON string literal.

#include <string>
#include <string_view>

namespace corvane::testrun {

/// `bytes` as a quoted JSON string: ill-formed UTF-8 replaced by U+FFFD, the quote,
/// the backslash and every control character (C0, DEL and C1, as `\u0085`) escaped,
/// so that the literal is valid JSON and stays on one line, and moves no terminal,
/// whatever a case printed.
std::string json_string(std::string_view bytes);

/// What stands between the quotes of `json_string(bytes)`: a text given in pieces that
/// split no UTF-8 sequence comes out the same, piece by piece.
std::string json_string_content(std::string_view bytes);

}  // namespace corvane::testrun

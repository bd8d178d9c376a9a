#pragma once
// The text of a call as its source file has it, for a failure that shows the check as
// written beside its values.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::testrun {

/// The call that stands at `line` and `column` of the file at `path` (the column of its
/// name or of its opening parenthesis, as compilers give it), from its name to its
/// closing parenthesis, its line ends and indents each made one space:
/// "check_eq(words.size(), 2)". Empty when the file cannot be read there, or no whole
/// call stands at that place within a few lines.
std::string call_text(std::string_view path, std::uint32_t line, std::uint32_t column);

/// The same, out of `source`, the text of the whole file.
std::string call_text_in(std::string_view source, std::uint32_t line, std::uint32_t column);

}  // namespace corvane::testrun

#pragma once
// How words a user gave are repeated inside the runner's one-line messages.

#include <string>
#include <string_view>

namespace corvane::testrun {

/// `text` with its control characters written as escapes ("\n", "\t", "\r",
/// "\x1b", ..., and "\u{85}" for U+0080..U+009F) so that a message quoting it
/// stays one visible line; ill-formed UTF-8 is replaced by U+FFFD. Ordinary text
/// comes back unchanged.
std::string display_text(std::string_view text);

}  // namespace corvane::testrun

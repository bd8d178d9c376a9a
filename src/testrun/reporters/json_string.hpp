#pragma once
// Any bytes as a JSON string literal.

#include <string>
#include <string_view>

namespace testrun {

/// `bytes` as a quoted JSON string: ill-formed UTF-8 replaced by U+FFFD, the quote,
/// the backslash, every control character below U+0020 and DEL escaped, so that the
/// literal is valid JSON and stays on one line whatever a case printed.
std::string json_string(std::string_view bytes);

}  // namespace testrun

#pragma once
// Wide text as the bytes a wide stream writes for it.

#include <optional>
#include <string>
#include <string_view>

namespace corvane::testrun {

/// `text` in the calling thread's locale, as a wide stream converts what it writes;
/// nullopt (errno EILSEQ) for a character the locale cannot write.
std::optional<std::string> multibyte_text(std::wstring_view text);

}  // namespace corvane::testrun

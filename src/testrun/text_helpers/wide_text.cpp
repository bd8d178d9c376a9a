/*
 * Converts character by character with wcrtomb; one failure discards all bytes gathered so far.
 */
#include "testrun/text_helpers/wide_text.hpp"

#include <cerrno>
#include <climits>
#include <cwchar>

namespace corvane::testrun {

std::optional<std::string> multibyte_text(std::wstring_view text) {
  std::string bytes;
  // Carried from one character to the next, as an encoding with shift states needs.
  std::mbstate_t state{};
  char one[MB_LEN_MAX];
  for (const wchar_t c : text) {
    const std::size_t count = std::wcrtomb(one, c, &state);
    if (count == static_cast<std::size_t>(-1)) {
      errno = EILSEQ;
      return std::nullopt;
    }
    bytes.append(one, count);
  }
  return bytes;
}

}  // namespace corvane::testrun

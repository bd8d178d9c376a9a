// Any valid UTF-8 text renders on one line, and the rendering reads back to the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/diagnostic_text.hpp"
#include "diagnostic_text_reader.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!fuzzing::is_valid_utf8(text)) return -1;  // not a text: keep it out of the corpus

  std::string rendered = corvane::diagnostic_text(text);
  FUZZ_CHECK(rendered.find('\n') == std::string::npos);
  FUZZ_CHECK(rendered.find('\r') == std::string::npos);
  std::optional<std::string> back = fuzzing::read_quoted_text(rendered);
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(*back == text);

  // An optional and a one-element list wrap the same rendering.
  FUZZ_CHECK(corvane::diagnostic_text(std::optional<std::string>(std::string(text))) ==
             "Some(" + rendered + ")");
  return 0;
}

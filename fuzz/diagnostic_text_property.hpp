#pragma once
// Any valid UTF-8 text renders on one line, and the rendering reads back to the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/diagnostic_text.hpp"
#include "diagnostic_text_reader.hpp"
#include "property_check.hpp"

namespace fuzzing {

/// Whether `data` is an input the diagnostic-text property speaks about.
inline bool is_diagnostic_text_input(const std::uint8_t* data, std::size_t size) {
  return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
}

/// Checks the rendering of `data` as a text; bytes that are not UTF-8 pass unchecked.
inline PropertyFailure diagnostic_text_property(const std::uint8_t* data, std::size_t size) {
  if (!is_diagnostic_text_input(data, size)) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string rendered = corvane::diagnostic_text(text);
  PROPERTY_CHECK(rendered.find('\n') == std::string::npos);
  PROPERTY_CHECK(rendered.find('\r') == std::string::npos);
  const std::optional<std::string> back = read_quoted_text(rendered);
  PROPERTY_CHECK(back.has_value());
  PROPERTY_CHECK(*back == text);

  // An optional and a one-element list wrap the same rendering.
  PROPERTY_CHECK(corvane::diagnostic_text(std::optional<std::string>(std::string(text))) ==
                 "Some(" + rendered + ")");
  PROPERTY_CHECK(corvane::diagnostic_text(std::vector<std::string>{std::string(text)}) == "[" + rendered + "]");
  return std::nullopt;
}

}  // namespace fuzzing

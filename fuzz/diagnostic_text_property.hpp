#pragma once
// Any bytes render as one line of valid UTF-8, and the rendering reads back to the bytes.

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

/// Checks the rendering of `data` as a text, whatever its bytes: one line of valid UTF-8
/// with no control character in it, that reads back to exactly those bytes.
inline PropertyFailure diagnostic_text_property(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string rendered = corvane::diagnostic_text(text);
  PROPERTY_CHECK(is_valid_utf8(rendered));
  for (char c : rendered) PROPERTY_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  // Next line, line separator and paragraph separator end lines too.
  PROPERTY_CHECK(rendered.find("\xC2\x85") == std::string::npos);
  PROPERTY_CHECK(rendered.find("\xE2\x80\xA8") == std::string::npos);
  PROPERTY_CHECK(rendered.find("\xE2\x80\xA9") == std::string::npos);
  const std::optional<std::string> back = read_quoted_text(rendered);
  PROPERTY_CHECK(back.has_value());
  PROPERTY_CHECK(*back == text);

  // An optional and a one-element list wrap the same rendering.
  PROPERTY_CHECK(corvane::diagnostic_text(std::optional<std::string>(std::string(text))) ==
                 "Some(" + rendered + ")");
  PROPERTY_CHECK(corvane::diagnostic_text(std::vector<std::string>{std::string(text)}) ==
                 "[" + rendered + "]");
  return std::nullopt;
}

}  // namespace fuzzing

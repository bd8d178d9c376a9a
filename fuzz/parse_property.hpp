#pragma once
// The parse entry on any argument vector: a record or an error; a record renders on
// one line and its written command line parses back to it; an error has text to show.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "argument_vector.hpp"
#include "cli/command_line_writer.hpp"
#include "cli/diagnostic_text.hpp"
#include "cli/parse.hpp"
#include "property_check.hpp"

namespace fuzzing {

/// Checks the parse entry on the words of `data` (split at NUL) after the program name.
inline PropertyFailure parse_property(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> args{"corvane"};
  for (std::string_view word : split_words(data, size)) args.push_back(word);

  auto parsed = corvane::parse_command_line(args);
  if (!parsed) {
    PROPERTY_CHECK(!parsed.error().rendered().empty());
    PROPERTY_CHECK(!parsed.error().message().empty());
    return std::nullopt;
  }
  PROPERTY_CHECK(parsed.value().command.has_value());
  const corvane::Commands& command = *parsed.value().command;

  const std::string text = corvane::diagnostic_text(command);
  PROPERTY_CHECK(text.find('\n') == std::string::npos);
  PROPERTY_CHECK(text.find('\r') == std::string::npos);

  const std::vector<std::string> written = corvane::to_command_line(command);
  const std::vector<std::string_view> written_views(written.begin(), written.end());
  auto reparsed = corvane::parse_command_line(written_views);
  PROPERTY_CHECK(reparsed.has_value());
  PROPERTY_CHECK(reparsed.value() == parsed.value());
  return std::nullopt;
}

}  // namespace fuzzing

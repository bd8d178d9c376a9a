// Any argument vector is a record or an error; a record renders on one line and its
// written command line parses back to it; an error always has text to show.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "argument_vector.hpp"
#include "cli/command_line_writer.hpp"
#include "cli/diagnostic_text.hpp"
#include "cli/parse.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> args{"corvane"};
  for (std::string_view word : fuzzing::split_words(data, size)) args.push_back(word);

  auto parsed = corvane::parse_command_line(args);
  if (!parsed) {
    FUZZ_CHECK(!parsed.error().rendered().empty());
    FUZZ_CHECK(!parsed.error().message().empty());
    return 0;
  }
  FUZZ_CHECK(parsed.value().command.has_value());
  const corvane::Commands& command = *parsed.value().command;

  std::string text = corvane::diagnostic_text(command);
  FUZZ_CHECK(text.find('\n') == std::string::npos);
  FUZZ_CHECK(text.find('\r') == std::string::npos);

  std::vector<std::string> written = corvane::to_command_line(command);
  std::vector<std::string_view> written_views(written.begin(), written.end());
  auto reparsed = corvane::parse_command_line(written_views);
  FUZZ_CHECK(reparsed.has_value());
  FUZZ_CHECK(reparsed.value() == parsed.value());
  return 0;
}

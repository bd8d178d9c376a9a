#pragma once
// The runner's option reader on any option vector: it reads, asks for help or refuses.
// A refusal is shown to the user as one line, so whatever words it repeats must not
// bring line ends, terminal control sequences or undecodable bytes with them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "argument_vector.hpp"
#include "diagnostic_text_reader.hpp"
#include "property_check.hpp"
#include "testrun/options/options.hpp"

namespace testrun = corvane::testrun;

namespace fuzzing {

/// Whether `text` (valid UTF-8) holds a C0 control, DEL, or a C1 control (U+0080..U+009F,
/// which a terminal may obey as it obeys ESC sequences; U+0085 is a line end to some).
inline bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

/// Checks the option reader on the words of `data` (split at NUL), on and off the
/// development channel.
inline PropertyFailure runner_options_property(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> args = split_words(data, size);
  for (const bool development_channel : {false, true}) {
    const testrun::ReadOutcome outcome = testrun::read_options(args, development_channel);
    if (const auto* refusal = std::get_if<testrun::Refusal>(&outcome)) {
      PROPERTY_CHECK(!refusal->message.empty());
      PROPERTY_CHECK(is_valid_utf8(refusal->message));
      PROPERTY_CHECK(!has_control_character(refusal->message));
    } else if (const auto* options = std::get_if<testrun::Options>(&outcome)) {
      PROPERTY_CHECK(!options->test_threads || *options->test_threads > 0);
      PROPERTY_CHECK(!(options->ignored && options->include_ignored));
      PROPERTY_CHECK(options->filters.size() + options->skip.size() <= args.size());
    }
  }
  return std::nullopt;
}

}  // namespace fuzzing

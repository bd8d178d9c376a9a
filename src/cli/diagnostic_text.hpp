#pragma once
// The one-line diagnostic text of records and field values.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/records.hpp"

namespace corvane {

/// A sink that text is written into; `write` returns false once the sink has failed.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual bool write(std::string_view text) = 0;
};

/// A sink appending to a string; never fails.
class StringSink final : public TextSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  bool write(std::string_view text) override;

 private:
  std::string& out_;
};

/// A sink writing to a stream; fails when the stream does.
class StreamSink final : public TextSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  bool write(std::string_view text) override;

 private:
  std::ostream& out_;
};

/// Writes the one-line diagnostic text of the value into `sink`; returns the sink's
/// success (false once any write failed; nothing more is written after that).
///
/// Texts are quoted. Inside the quotes `"` and `\` are escaped with a backslash, tab,
/// line feed, carriage return and NUL become `\t`, `\n`, `\r`, `\0`, and a character
/// that is not printable or that extends the preceding grapheme becomes `\u{hex}`
/// (lower-case, no leading zeros); all else is written as it is. A byte that is not part
/// of well-formed UTF-8 becomes `\x{hex}` (two lower-case digits), so a hand-made record
/// with broken text still renders on one line and unambiguously. A null `const char*`
/// renders as the empty text.
bool diagnostic_text(const Commands& value, TextSink& sink);
bool diagnostic_text(const LiveCommands& value, TextSink& sink);
bool diagnostic_text(std::string_view text, TextSink& sink);
bool diagnostic_text(const std::string& text, TextSink& sink);
bool diagnostic_text(const char* text, TextSink& sink);
bool diagnostic_text(const std::optional<std::string>& value, TextSink& sink);
bool diagnostic_text(bool value, TextSink& sink);
bool diagnostic_text(std::uint64_t value, TextSink& sink);
bool diagnostic_text(std::uint32_t value, TextSink& sink);
bool diagnostic_text(const std::optional<std::uint64_t>& value, TextSink& sink);
bool diagnostic_text(const std::vector<std::string>& value, TextSink& sink);

/// The diagnostic text as a string.
template <class T>
std::string diagnostic_text(const T& value) {
  std::string out;
  StringSink sink(out);
  diagnostic_text(value, sink);
  return out;
}

}  // namespace corvane

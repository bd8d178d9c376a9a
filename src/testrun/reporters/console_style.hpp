#pragma once
// Whether result words are coloured, and how.

#include <cstdint>
#include <string>
#include <string_view>

#include "testrun/host/environment.hpp"

namespace corvane::testrun {

/// `--color`.
enum class ColorChoice : std::uint8_t { Auto, Always, Never };

/// The colours the runner uses.
enum class Colour : std::uint8_t { Green, Red, Yellow };

/// Colours words, or leaves them plain.
class ConsoleStyle {
 public:
  explicit ConsoleStyle(bool coloured) : coloured_(coloured) {}

  /// `word`, wrapped in the colour's escape sequence and a reset when colouring.
  std::string paint(std::string_view word, Colour colour) const;
  /// The same, appended to `text`.
  void paint_onto(std::string& text, std::string_view word, Colour colour) const;

  bool coloured() const { return coloured_; }

 private:
  bool coloured_;
};

/// `always` and `never` decide alone; `auto` colours only a terminal, only with
/// capture on (uncaptured case output would interleave with the escapes), and not
/// when NO_COLOR is set non-empty or TERM is dumb.
bool use_colour(ColorChoice choice, bool stdout_is_terminal, bool capture,
                const RunnerEnvironment& environment);

}  // namespace corvane::testrun

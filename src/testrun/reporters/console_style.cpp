/*
 * Wraps a word in the terminal escape for its colour, or appends it bare when colour is off, and
 * decides from the runner's choice and environment whether colour is used.
 */
#include "testrun/reporters/console_style.hpp"

namespace corvane::testrun {

std::string ConsoleStyle::paint(std::string_view word, Colour colour) const {
  std::string text;
  paint_onto(text, word, colour);
  return text;
}

void ConsoleStyle::paint_onto(std::string& text, std::string_view word, Colour colour) const {
  if (!coloured_) {
    text += word;
    return;
  }
  std::string_view start;
  switch (colour) {
    case Colour::Green:
      start = "\x1b[32m";
      break;
    case Colour::Red:
      start = "\x1b[31m";
      break;
    case Colour::Yellow:
      start = "\x1b[33m";
      break;
  }
  text += start;
  text += word;
  // The reset keeps the colour from running into whatever text follows.
  text += "\x1b[0m";
}

bool use_colour(ColorChoice choice, bool stdout_is_terminal, bool capture,
                const RunnerEnvironment& environment) {
  switch (choice) {
    case ColorChoice::Always:
      return true;
    case ColorChoice::Never:
      return false;
    case ColorChoice::Auto:
      break;
  }
  // An explicit Always skips these checks, so it colours even redirected output.
  return stdout_is_terminal && capture && !environment.no_color && !environment.dumb_terminal;
}

}  // namespace corvane::testrun

#include "testrun/reporters/console_style.hpp"

namespace testrun {

std::string ConsoleStyle::paint(std::string_view word, Colour colour) const {
  if (!coloured_) return std::string(word);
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
  std::string text(start);
  text += word;
  text += "\x1b[0m";
  return text;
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
  return stdout_is_terminal && capture && !environment.no_color && !environment.dumb_terminal;
}

}  // namespace testrun

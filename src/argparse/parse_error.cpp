#include "parse_error.hpp"

#include "errors.hpp"
#include "help.hpp"

namespace argparse {

std::string_view to_string(ParseErrorKind kind) {
  switch (kind) {
    case ParseErrorKind::MissingArgument:
      return "MissingArgument";
    case ParseErrorKind::UnrecognizedSubcommand:
      return "UnrecognizedSubcommand";
    case ParseErrorKind::NoSubcommand:
      return "NoSubcommand";
    case ParseErrorKind::HelpOnEmpty:
      return "HelpOnEmpty";
    case ParseErrorKind::HelpRequested:
      return "HelpRequested";
    case ParseErrorKind::UnknownArgument:
      return "UnknownArgument";
    case ParseErrorKind::UnexpectedPositional:
      return "UnexpectedPositional";
    case ParseErrorKind::InvalidValue:
      return "InvalidValue";
    case ParseErrorKind::MissingValue:
      return "MissingValue";
    case ParseErrorKind::UnexpectedValue:
      return "UnexpectedValue";
    case ParseErrorKind::DuplicateArgument:
      return "DuplicateArgument";
    case ParseErrorKind::ArgumentConflict:
      return "ArgumentConflict";
    case ParseErrorKind::InvalidUtf8:
      return "InvalidUtf8";
  }
  return "Unknown";
}

ParseError ParseError::make(ParseErrorKind kind, std::string message) {
  return ParseError(kind, std::move(message));
}

void ParseError::format(const Command& command, std::string_view bin_name) {
  if (kind_ == ParseErrorKind::HelpOnEmpty || kind_ == ParseErrorKind::HelpRequested) {
    // The message of a help outcome is the help itself, shown as it is.
    rendered_ = message_;
    return;
  }
  rendered_ = detail::rendered_error(message_, usage_text(command, {}, bin_name), suggestion_);
}

ParseError ParseError::with_suggestion(std::optional<std::string> name) && {
  if (name) suggestion_ = std::move(*name);
  return std::move(*this);
}

ParseError ParseError::formatted(const Command& command, std::string_view bin_name) && {
  format(command, bin_name);
  return std::move(*this);
}

}  // namespace argparse

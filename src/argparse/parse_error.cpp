#include "parse_error.hpp"

#include "errors.hpp"
#include "help_layout.hpp"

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

ParseError::ParseError(ParseErrorKind kind, std::string message)
    : kind_(kind), message_(std::move(message)) {
  render();
}

void ParseError::render() {
  // The message of a help outcome is the help itself, shown as it is.
  if (is_help()) {
    rendered_ = message_;
  } else if (!usage_.empty()) {
    rendered_ = detail::rendered_error(message_, usage_, suggestion_);
  } else {
    static constexpr std::string_view lead = "error: ";
    rendered_.clear();
    rendered_.reserve(lead.size() + message_.size() + 1);
    rendered_.append(lead).append(message_);
    if (!suggestion_.empty())
      rendered_.append("\n  did you mean '").append(suggestion_).append("'?");
    rendered_.push_back('\n');
  }
}

bool ParseError::is_help() const {
  return kind_ == ParseErrorKind::HelpOnEmpty || kind_ == ParseErrorKind::HelpRequested;
}

ParseError ParseError::make(ParseErrorKind kind, std::string message) {
  return ParseError(kind, std::move(message));
}

void ParseError::format(const Command& command, std::span<const std::string_view> path,
                        std::string_view bin_name) {
  if (is_help()) return;
  usage_ = detail::usage_line(command, bin_name, path);
  render();
}

void ParseError::format(const Command& command, std::string_view bin_name) {
  format(command, {}, bin_name.empty() ? command.name : bin_name);
}

ParseError ParseError::with_suggestion(std::optional<std::string> name) && {
  if (name) {
    suggestion_ = std::move(*name);
    render();
  }
  return std::move(*this);
}

ParseError ParseError::formatted(const Command& command, std::string_view bin_name) && {
  format(command, bin_name);
  return std::move(*this);
}

}  // namespace argparse

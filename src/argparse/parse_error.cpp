#include "argparse/parse_error.hpp"

#include "argparse/help_layout.hpp"

namespace argparse {

namespace {

// How the text of every error begins, before its message.
constexpr std::string_view error_lead = "error: ";

// Appends "\n  did you mean '<name>'?", the line that offers a suggestion after the
// message, when there is a name. Definition names are shown as declared, like every name
// from the tree.
constexpr std::string_view offer_lead = "\n  did you mean '";
constexpr std::string_view offer_end = "'?";

std::size_t suggestion_line_size(std::string_view name) {
  return name.empty() ? 0 : offer_lead.size() + name.size() + offer_end.size();
}

void append_suggestion_line(std::string& out, std::string_view name) {
  if (!name.empty()) out.append(offer_lead).append(name).append(offer_end);
}

// The text a user sees for an error: "error: " + message, the suggestion's line when
// there is one, an empty line, "Usage: " + usage, an empty line and a hint to try
// `--help`.
std::string rendered_error(std::string_view message, std::string_view usage,
                           std::string_view suggestion) {
  constexpr std::string_view usage_lead = "\n\nUsage: ";
  constexpr std::string_view help_hint = "\n\nFor more information, try '--help'.\n";
  std::string out;
  out.reserve(error_lead.size() + message.size() + suggestion_line_size(suggestion) +
              usage_lead.size() + usage.size() + help_hint.size());
  out.append(error_lead).append(message);
  append_suggestion_line(out, suggestion);
  out.append(usage_lead).append(usage).append(help_hint);
  return out;
}

}  // namespace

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

ParseError::ParseError(ParseErrorKind kind, std::string message, std::string suggestion)
    : kind_(kind), message_(std::move(message)), suggestion_(std::move(suggestion)) {
  // A help outcome shows its message as it is and needs no text of its own.
  if (is_help()) return;
  rendered_.reserve(error_lead.size() + message_.size() + suggestion_line_size(suggestion_) + 1);
  rendered_.append(error_lead).append(message_);
  append_suggestion_line(rendered_, suggestion_);
  rendered_.push_back('\n');
}

ParseError ParseError::make(ParseErrorKind kind, std::string message) {
  return ParseError(kind, std::move(message), std::string());
}

ParseError ParseError::make(ParseErrorKind kind, std::string message,
                            std::optional<std::string> suggestion) {
  return ParseError(kind, std::move(message), std::move(suggestion).value_or(std::string()));
}

void ParseError::format(const Command& command, std::span<const std::string_view> path,
                        std::string_view bin_name) {
  if (is_help()) return;
  rendered_ = rendered_error(message_, detail::usage_line(command, bin_name, path), suggestion_);
}

void ParseError::format(const Command& command, std::string_view bin_name) {
  format(command, {}, bin_name.empty() ? command.name : bin_name);
}

ParseError ParseError::formatted(const Command& command, std::string_view bin_name) && {
  format(command, bin_name);
  return std::move(*this);
}

}  // namespace argparse

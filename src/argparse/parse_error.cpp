#include "argparse/parse_error.hpp"

#include "argparse/help_layout.hpp"

namespace corvane::argparse {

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

// The text a user sees for an error starts with "error: " + message and the suggestion's
// line when there is one. Unformatted, a newline ends it; formatted, an empty line,
// "Usage: " + usage, an empty line and a hint to try `--help` follow.
constexpr std::string_view usage_lead = "\n\nUsage: ";
constexpr std::string_view help_hint = "\n\nFor more information, try '--help'.\n";

// Room kept for a usage line when the text is first made, so that formatting it usually
// writes into the same block.
constexpr std::size_t usual_usage_size = 96;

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
  rendered_.reserve(error_lead.size() + message_.size() + suggestion_line_size(suggestion_) +
                    usage_lead.size() + usual_usage_size + help_hint.size());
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
  // What comes before the usage is the same whether formatted before or not.
  rendered_.resize(error_lead.size() + message_.size() + suggestion_line_size(suggestion_));
  rendered_.append(usage_lead);
  detail::append_usage_line(rendered_, command, bin_name, path);
  rendered_.append(help_hint);
}

void ParseError::format(const Command& command, std::string_view bin_name) {
  format(command, {}, bin_name.empty() ? command.name : bin_name);
}

ParseError ParseError::formatted(const Command& command, std::string_view bin_name) && {
  format(command, bin_name);
  return std::move(*this);
}

}  // namespace corvane::argparse

/*
 * Turns each way a parse can stop into a ParseError: a kind for code to branch on and a finished
 * message for the user. Words from the command line go through append_quoted or quoted, while
 * arguments from the definitions are spelled by display_name inside plain quote marks. Unknown
 * options and subcommands also carry a suggestion looked up in the level passed in. The two help
 * factories use the same channel, with the help text as the message.
 */
#include "argparse/errors.hpp"

#include "argparse/arg_text.hpp"
#include "argparse/quote.hpp"
#include "argparse/suggestion.hpp"

namespace corvane::argparse::detail {

namespace {

// The separator goes in front of each name but the first, so two arguments give "--a, <B>" and an
// empty span gives an empty string.
std::string names_list(std::span<const Arg* const> args) {
  std::string out;
  for (const Arg* arg : args) {
    if (!out.empty()) out += ", ";
    out += display_name(*arg);
  }
  return out;
}

// `lead` followed by the quoted word, made in one string.
std::string with_quoted(std::string_view lead, std::string_view word) {
  std::string message;
  // Two more bytes leave room for the quote marks. The reserve is a hint: a word that grows when
  // quoted still fits, but may cost another allocation.
  message.reserve(lead.size() + word.size() + 2);
  message.append(lead);
  append_quoted(message, word);
  return message;
}

}  // namespace

ParseError unknown_argument(std::string_view word, const Command& level) {
  return ParseError::make(ParseErrorKind::UnknownArgument, with_quoted("unknown argument ", word),
                          similar_option(level, word));
}

ParseError unexpected_positional(std::string_view word) {
  return ParseError::make(ParseErrorKind::UnexpectedPositional,
                          with_quoted("unexpected positional argument ", word));
}

ParseError unrecognized_subcommand(std::string_view word, const Command& level) {
  return ParseError::make(ParseErrorKind::UnrecognizedSubcommand,
                          with_quoted("unrecognized subcommand ", word),
                          similar_subcommand(level, word));
}

ParseError invalid_value(const Arg& arg, std::string_view value, ValueProblem problem) {
  const ParseErrorKind kind =
      problem == ValueProblem::NotUtf8 ? ParseErrorKind::InvalidUtf8 : ParseErrorKind::InvalidValue;
  return ParseError::make(kind, "invalid value " + quoted(value) + " for '" + display_name(arg) +
                                    "': " + std::string(problem_text(problem)));
}

ParseError missing_value(const Arg& arg, std::string_view option_word,
                         std::optional<std::string_view> refused_word) {
  std::string message = "a value is required for '" + display_name(arg) + "' but none was given";
  if (refused_word) {
    // Option and value are joined before quoting, so one pair of quotes surrounds the whole word
    // to type: "--timeout" and "-5" become '--timeout=-5'.
    std::string joined(option_word);
    joined += '=';
    joined += *refused_word;
    message += ": " + quoted(*refused_word) + " begins with '-' (write " + quoted(joined) +
               " to pass it as the value)";
  }
  return ParseError::make(ParseErrorKind::MissingValue, std::move(message));
}

ParseError unexpected_value(const Arg& flag, std::string_view value) {
  return ParseError::make(
      ParseErrorKind::UnexpectedValue,
      "unexpected value " + quoted(value) + " for the flag '" + display_name(flag) + "'");
}

ParseError duplicate_argument(const Arg& arg) {
  return ParseError::make(ParseErrorKind::DuplicateArgument,
                          "the argument '" + display_name(arg) + "' was given more than once");
}

// Both parameters have the same type, so swapped arguments compile and just reverse the sentence.
ParseError argument_conflict(const Arg& given_later, const Arg& given_first) {
  return ParseError::make(ParseErrorKind::ArgumentConflict,
                          "the argument '" + display_name(given_later) + "' cannot be used with '" +
                              display_name(given_first) + "'");
}

ParseError missing_arguments(std::span<const Arg* const> missing) {
  const char* lead = missing.size() == 1 ? "the following required argument was not provided: "
                                         : "the following required arguments were not provided: ";
  return ParseError::make(ParseErrorKind::MissingArgument, lead + names_list(missing));
}

ParseError missing_group_member(std::span<const Arg* const> members) {
  return ParseError::make(
      ParseErrorKind::MissingArgument,
      "one of the following arguments must be provided: " + names_list(members));
}

ParseError no_subcommand() {
  return ParseError::make(ParseErrorKind::NoSubcommand,
                          "a subcommand is required but one was not provided");
}

ParseError help_requested(std::string help) {
  return ParseError::make(ParseErrorKind::HelpRequested, std::move(help));
}

// Differs from help_requested in the kind alone, which lets a caller tell help that was asked for
// from help shown because nothing was given.
ParseError help_on_empty(std::string help) {
  return ParseError::make(ParseErrorKind::HelpOnEmpty, std::move(help));
}

}  // namespace corvane::argparse::detail

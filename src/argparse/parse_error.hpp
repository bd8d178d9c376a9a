#pragma once
// The failure outcome of a parse: a kind, a message, and the text to show a user.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "argparse/definition.hpp"

namespace corvane::argparse {

/// Why a parse (or a conversion of its results) failed. The first five kinds are
/// shared with callers that convert results into records; the rest are the engine's.
enum class ParseErrorKind : std::uint8_t {
  MissingArgument,         ///< a required argument was not given
  UnrecognizedSubcommand,  ///< a word or name does not name a subcommand of its level
  NoSubcommand,            ///< a level that must select a subcommand selected none
  HelpOnEmpty,             ///< nothing was given to a help-when-empty command; message is its help
  HelpRequested,           ///< `-h`, `--help` or `help` was used; message is the help
  UnknownArgument,         ///< an option or flag the command does not have
  UnexpectedPositional,    ///< a positional word beyond the command's last positional argument
  InvalidValue,            ///< a value that does not read as its argument's type
  MissingValue,            ///< an option given without its value
  UnexpectedValue,         ///< a flag written with "=value"
  DuplicateArgument,       ///< an option or flag given more than once
  ArgumentConflict,        ///< two members of a group that allows only one
  InvalidUtf8,             ///< a text value that is not valid UTF-8
};

/// The name of a kind as written in code, e.g. "MissingArgument".
std::string_view to_string(ParseErrorKind kind);

/// A parse failure. `rendered()` is what a front end prints: for help kinds the help
/// itself, otherwise "error: " + message and, once formatted against a command, that
/// command's usage and a hint. An error is complete from the moment it is made.
class ParseError {
 public:
  /// An error rendered without a usage line: "error: " + message for failures, the
  /// message as it is for the help kinds. `format` adds the usage of a command.
  static ParseError make(ParseErrorKind kind, std::string message);
  /// The same, with `suggestion`, when there is one, as the shown name near the refused
  /// word that the rendered text offers.
  static ParseError make(ParseErrorKind kind, std::string message,
                         std::optional<std::string> suggestion);

  ParseErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  const std::string& rendered() const { return is_help() ? message_ : rendered_; }
  /// A shown name near the refused word, which the rendered text offers on a line after
  /// the message; empty for none. The message itself never mentions it.
  const std::string& suggestion() const { return suggestion_; }

  /// Renders this error against `command`: its usage line, starting with `bin_name` and
  /// the names of `path` (the subcommands that lead from the root to `command`). Kind and
  /// message stay as they are; help kinds stay their help.
  void format(const Command& command, std::span<const std::string_view> path,
              std::string_view bin_name);
  /// Renders this error against `command` itself, as the root: `bin_name` is the program
  /// name (the command's own name when empty).
  void format(const Command& command, std::string_view bin_name = {});
  /// Same as `format`, returning the result.
  ParseError formatted(const Command& command, std::string_view bin_name = {}) &&;

  friend bool operator==(const ParseError&, const ParseError&) = default;

 private:
  ParseError(ParseErrorKind kind, std::string message, std::string suggestion);
  bool is_help() const {
    return kind_ == ParseErrorKind::HelpOnEmpty || kind_ == ParseErrorKind::HelpRequested;
  }

  ParseErrorKind kind_;
  std::string message_;
  std::string rendered_;  ///< unused by the help kinds, whose message is their text
  std::string suggestion_;
};

}  // namespace corvane::argparse

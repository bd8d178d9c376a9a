#pragma once
// Every error the engine reports, one factory each, so that each wording exists once.
// User words are quoted through `quoted`; definition names are shown as declared.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "argparse/definition.hpp"
#include "argparse/parse_error.hpp"
#include "argparse/value_reader.hpp"

namespace corvane::argparse::detail {

/// "unknown argument '--version'": an option or flag that `level` does not have, with
/// a near long option of `level` as suggestion.
ParseError unknown_argument(std::string_view word, const Command& level);
/// "unexpected positional argument 'extra'": no positional argument is left to fill.
ParseError unexpected_positional(std::string_view word);
/// "unrecognized subcommand 'foobar'", with a near shown subcommand of `level` as
/// suggestion.
ParseError unrecognized_subcommand(std::string_view word, const Command& level);
/// "invalid value 'abc' for '--timeout <TIMEOUT>': not a decimal number"; kind
/// InvalidUtf8 when the problem is the encoding, InvalidValue otherwise.
ParseError invalid_value(const Arg& arg, std::string_view value, ValueProblem problem);
/// "a value is required for '--timeout <TIMEOUT>' but none was given"; when a next word
/// was there but begins with '-', the message names it and how to pass it anyway:
/// "...: '-5' begins with '-' (write '--timeout=-5' to pass it as the value)".
ParseError missing_value(const Arg& arg, std::string_view option_word,
                         std::optional<std::string_view> refused_word);
/// "unexpected value 'true' for the flag '--all'".
ParseError unexpected_value(const Arg& flag, std::string_view value);
/// "the argument '--all' was given more than once".
ParseError duplicate_argument(const Arg& arg);
/// "the argument '--b' cannot be used with '--a'": two members of an exclusive group.
ParseError argument_conflict(const Arg& given_later, const Arg& given_first);
/// "the following required argument was not provided: <ID>" (plural for several).
ParseError missing_arguments(std::span<const Arg* const> missing);
/// "one of the following arguments must be provided: --a, <B>": a required group.
ParseError missing_group_member(std::span<const Arg* const> members);
/// "a subcommand is required but one was not provided".
ParseError no_subcommand();
/// The help outcome of `-h`, `--help` and `help`; the message is the help itself.
ParseError help_requested(std::string help);
/// The help-when-empty outcome; the message is the help itself.
ParseError help_on_empty(std::string help);

}  // namespace corvane::argparse::detail

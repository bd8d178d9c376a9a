#pragma once
// The near name to offer when a word is refused. The word is refused all the same: a
// suggestion only tells the user what they probably meant, it never selects anything.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "argparse/definition.hpp"

namespace corvane::argparse::detail {

/// The number of single-byte insertions, deletions, substitutions and swaps of two
/// neighbours that turn `a` into `b`.
std::size_t edit_distance(std::string_view a, std::string_view b);

/// `edit_distance(a, b)` when it is at most `limit`, otherwise `limit + 1`, found
/// without finishing the table once the limit is out of reach.
std::size_t edit_distance_within(std::string_view a, std::string_view b, std::size_t limit);

/// The subcommand name of `command` nearest to `word` ("help" included), when one is
/// near enough. Hidden subcommands and aliases are never offered: a user should not
/// learn from an error what help does not show.
std::optional<std::string> similar_subcommand(const Command& command, std::string_view word);

/// The long option of `command` (or "--help") nearest to the option `word`, written
/// with its two hyphens, when one is near enough.
std::optional<std::string> similar_option(const Command& command, std::string_view word);

}  // namespace corvane::argparse::detail

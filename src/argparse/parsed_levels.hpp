#pragma once
// The levels one parse descended through, root first, each with its own values. Kept
// side by side rather than nested: trees are shallow, so the first levels live inline
// and a parse of an ordinary tree allocates no level on the heap.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "argparse/definition.hpp"
#include "argparse/inline_vector.hpp"
#include "argparse/parse_error.hpp"
#include "argparse/parse_results.hpp"

namespace corvane::argparse::detail {

/// One level: the command that selected it, its position among its parent's subcommands
/// (0 for the root; the built-in `help` comes after the declared ones) and its values,
/// which never hold a subcommand: the next level is the one after it. The values refer to
/// the words they were read from and to the definition, which must outlive them.
struct ParsedLevel {
  ParsedLevel(const Command& level_command, std::size_t level_position)
      : command(&level_command), position(level_position) {}
  const Command* command;
  std::size_t position;
  ParseResults values;
};

class ParsedLevels {
 public:
  ParsedLevel& push(const Command& command, std::size_t position) {
    return levels_.emplace_back(command, position);
  }
  std::size_t size() const { return levels_.size(); }
  ParsedLevel& operator[](std::size_t i) { return levels_[i]; }
  const ParsedLevel& operator[](std::size_t i) const { return levels_[i]; }
  ParsedLevel& back() { return levels_[levels_.size() - 1]; }
  const ParsedLevel& back() const { return levels_[levels_.size() - 1]; }

  /// The names of the levels below the root down to `depth` (inclusive), as usage and
  /// help texts show the path.
  std::vector<std::string_view> path_to(std::size_t depth) const {
    std::vector<std::string_view> names;
    names.reserve(depth);
    for (std::size_t i = 1; i <= depth && i < size(); ++i)
      names.push_back(levels_[i].command->name);
    return names;
  }

 private:
  InlineVector<ParsedLevel, 4> levels_;
};

/// Parses `args` against `root` as `parse` does, into `levels` (which must be empty),
/// without nesting the levels' results: the failure, if any, and `levels` holds what
/// was read up to it.
std::optional<ParseError> parse_levels(const Command& root, std::span<const std::string_view> args,
                                       ParsedLevels& levels);

}  // namespace corvane::argparse::detail

#pragma once
// The one place that decides what a command-line word looks like.

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::argparse::detail {

enum class WordShape : std::uint8_t {
  Plain,         ///< a value or a subcommand name: no leading '-', or exactly "-"
  EndOfOptions,  ///< exactly "--"
  Long,          ///< "--name" or "--name=value"
  Short,         ///< '-' and at least one more character
};

struct Word {
  WordShape shape = WordShape::Plain;
  std::string_view name;                     ///< Long: after "--", before '='; Short: the letter
  std::optional<std::string_view> attached;  ///< Long: after '='; Short: after the letter
};

/// Classifies a word as read while options are still recognised.
Word classify(std::string_view word);

/// Whether a word may be taken as the value of the option before it: anything that
/// does not begin with '-', and the lone "-".
constexpr bool can_be_option_value(std::string_view word) {
  return word.empty() || word.front() != '-' || word == "-";
}

}  // namespace corvane::argparse::detail

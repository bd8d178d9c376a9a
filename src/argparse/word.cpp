/*
 * Sorts a command-line word by its leading hyphens and splits off a joined value; the parts are
 * views into the word.
 */
#include "argparse/word.hpp"

namespace corvane::argparse::detail {

Word classify(std::string_view word) {
  if (word.size() < 2 || word.front() != '-') return {WordShape::Plain, {}, std::nullopt};
  if (word[1] != '-') {
    // A short option: the letter, then whatever is joined to it ("-mdone", "-m=done").
    const std::string_view rest = word.substr(2);
    return {WordShape::Short, word.substr(1, 1),
            rest.empty() ? std::nullopt : std::optional<std::string_view>(rest)};
  }
  if (word.size() == 2) return {WordShape::EndOfOptions, {}, std::nullopt};
  const std::string_view body = word.substr(2);
  const std::size_t eq = body.find('=');
  // Only the first '=' splits: "--a=b=c" gives "a" and "b=c". "--a=" attaches an empty value,
  // "--a" none.
  if (eq == std::string_view::npos) return {WordShape::Long, body, std::nullopt};
  return {WordShape::Long, body.substr(0, eq), body.substr(eq + 1)};
}

}  // namespace corvane::argparse::detail

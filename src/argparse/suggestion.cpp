#include "argparse/suggestion.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "argparse/builtin.hpp"

namespace corvane::argparse::detail {
namespace {

// Long enough to catch a slip or two, short enough that "ls" does not turn into
// "list" and every short word is not near everything.
std::size_t allowed_distance(std::string_view word) {
  return std::clamp<std::size_t>(word.size() / 3, 1, 3);
}

// A byte's class among 64, as one bit.
std::uint64_t byte_class(char c) {
  return std::uint64_t{1} << (static_cast<unsigned char>(c) % 64);
}

// The classes of the bytes of a text.
std::uint64_t byte_classes(std::string_view text) {
  std::uint64_t classes = 0;
  for (const char c : text) classes |= byte_class(c);
  return classes;
}

// Whether `bits` has at least `count` bits set; stops counting there, as the counts that
// matter are small.
bool has_bits(std::uint64_t bits, std::size_t count) {
  for (std::size_t seen = 0; seen < count; ++seen) {
    if (bits == 0) return false;
    bits &= bits - 1;
  }
  return true;
}

// Keeps the nearest candidate; on a tie the first one, so declaration order decides.
class Nearest {
 public:
  explicit Nearest(std::string_view word)
      : word_(word), word_classes_(byte_classes(word)), best_(allowed_distance(word) + 1) {}

  void consider(std::string_view candidate) {
    // Two lower bounds of the distance, each far cheaper than the table, rule out most
    // candidates. The length difference keeps a refused word of a megabyte from costing
    // a megabyte of work per candidate.
    const std::size_t shorter = std::min(word_.size(), candidate.size());
    const std::size_t longer = std::max(word_.size(), candidate.size());
    if (longer - shorter >= best_) return;
    // Every byte class one text has and the other lacks needs an edit of its own: one
    // edit removes or brings at most one byte, and a swap brings none. The candidate's
    // foreign classes are counted as they come, so most candidates stop after a few bytes.
    std::uint64_t classes = 0;
    std::size_t foreign = 0;
    for (const char c : candidate) {
      const std::uint64_t bit = byte_class(c);
      if ((classes & bit) == 0 && (word_classes_ & bit) == 0 && ++foreign >= best_) return;
      classes |= bit;
    }
    if (has_bits(word_classes_ & ~classes, best_)) return;
    const std::size_t distance = edit_distance_within(word_, candidate, best_ - 1);
    if (distance < best_) {
      best_ = distance;
      name_ = candidate;
    }
  }
  std::optional<std::string_view> name() const { return name_; }

 private:
  std::string_view word_;
  std::uint64_t word_classes_;
  std::size_t best_;
  std::optional<std::string_view> name_;
};

}  // namespace

namespace {

template <typename Row>
std::size_t bounded_distance(std::string_view a, std::string_view b, std::size_t limit, Row before,
                             Row previous, Row current) {
  // Three rows of the usual table suffice: a swap looks two rows back.
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  std::size_t previous_least = 0;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    std::size_t row_least = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
      row_least = std::min(row_least, current[j]);
    }
    // Entries never shrink from one row to the next but through a swap, which reaches
    // back one row more; once two rows are past the limit, so is the distance.
    if (row_least > limit && previous_least > limit) return limit + 1;
    previous_least = row_least;
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return std::min(previous[b.size()], limit + 1);
}

// The same distance, column by column of the table with one bit per row: bit i of `vp`
// (`vn`) says that row i of the current column is one more (less) than row i - 1, so a
// whole column is a few word operations. Rows are the bytes of `rows`, at most 64 and at
// least one. The swap of two neighbours is the term `swapped`: a row that could not be
// matched in the column before can be, one row down, when the two bytes cross.
std::size_t bit_parallel_distance(std::string_view rows, std::string_view columns) {
  // For each byte, the rows that hold it. Only the entries of bytes in either text are
  // set and read.
  std::array<std::uint64_t, 256> rows_of;
  for (const char c : columns) rows_of[static_cast<unsigned char>(c)] = 0;
  for (const char c : rows) rows_of[static_cast<unsigned char>(c)] = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows_of[static_cast<unsigned char>(rows[i])] |= std::uint64_t{1} << i;
  }
  const std::uint64_t last_row = std::uint64_t{1} << (rows.size() - 1);
  std::uint64_t vp = ~std::uint64_t{0};
  std::uint64_t vn = 0;
  std::uint64_t d0 = 0;
  std::uint64_t matches_before = 0;
  std::size_t distance = rows.size();
  for (const char c : columns) {
    const std::uint64_t matches = rows_of[static_cast<unsigned char>(c)];
    const std::uint64_t swapped = ((~d0 & matches) << 1) & matches_before;
    d0 = (((matches & vp) + vp) ^ vp) | matches | vn | swapped;
    const std::uint64_t hp = vn | ~(d0 | vp);
    const std::uint64_t hn = d0 & vp;
    if ((hp & last_row) != 0) {
      ++distance;
    } else if ((hn & last_row) != 0) {
      --distance;
    }
    const std::uint64_t shifted = (hp << 1) | 1;
    vn = shifted & d0;
    vp = (hn << 1) | ~(shifted | d0);
    matches_before = matches;
  }
  return distance;
}

// Rows one word of bits holds.
constexpr std::size_t bit_parallel_rows = 64;

}  // namespace

std::size_t edit_distance_within(std::string_view a, std::string_view b, std::size_t limit) {
  // The distance is the same both ways round, so the shorter text gives the rows.
  const std::string_view shorter = a.size() <= b.size() ? a : b;
  const std::string_view longer = a.size() <= b.size() ? b : a;
  if (shorter.empty()) return std::min(longer.size(), limit + 1);
  if (shorter.size() <= bit_parallel_rows) {
    return std::min(bit_parallel_distance(shorter, longer), limit + 1);
  }
  // Only names past a word of bits get here, which are rare enough for heap rows.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  return bounded_distance(a, b, limit, before.data(), previous.data(), current.data());
}

std::size_t edit_distance(std::string_view a, std::string_view b) {
  return edit_distance_within(a, b, std::max(a.size(), b.size()));
}

std::optional<std::string> similar_subcommand(const Command& command, std::string_view word) {
  if (command.subcommands().empty()) return std::nullopt;
  Nearest nearest(word);
  for (const Command& sub : command.subcommands()) {
    if (!sub.hidden) nearest.consider(sub.name);
  }
  nearest.consider(help_command.name);
  const auto name = nearest.name();
  if (!name) return std::nullopt;
  return std::string(*name);
}

std::optional<std::string> similar_option(const Command& command, std::string_view word) {
  // "--deferd=x" is compared by its name; "-all" by what follows the single hyphen, so
  // that it can lead to "--all". A lone letter is too short to be near anything useful.
  std::string_view name = word.substr(word.starts_with("--") ? 2 : 1);
  name = name.substr(0, name.find('='));
  if (name.size() < 2) return std::nullopt;
  Nearest nearest(name);
  for (const Arg& arg : command.args) {
    if (!arg.long_name.empty()) nearest.consider(arg.long_name);
  }
  nearest.consider(help_long_name);
  const auto found = nearest.name();
  if (!found) return std::nullopt;
  return "--" + std::string(*found);
}

}  // namespace corvane::argparse::detail

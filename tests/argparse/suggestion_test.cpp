// The distance behind "did you mean", and which names the engine may offer.

#include "argparse/suggestion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace argparse = corvane::argparse;

namespace {

using argparse::detail::edit_distance;

struct DistanceCase {
  std::string_view a;
  std::string_view b;
  std::size_t distance;
};

TEST(Suggestion, EditDistanceCountsEachSlipOnce) {
  const DistanceCase cases[] = {
      {"", "", 0},
      {"", "abc", 3},
      {"abc", "", 3},
      {"list", "list", 0},
      {"lsit", "list", 1},
      {"lst", "list", 1},
      {"lisst", "list", 1},
      {"lost", "list", 1},
      {"ab", "ba", 1},
      {"abc", "ca", 3},
      {"deferd", "deferred", 2},
      {"kitten", "sitting", 3},
  };
  for (const DistanceCase& c : cases) {
    EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
  // Long names need a longer table than ordinary ones: the lengths on either side of
  // where that happens, with the slip in the last column, where a short table ends.
  for (const std::size_t length : {47U, 48U, 49U, 100U}) {
    const std::string name(length, 'a');
    const std::string slipped = name.substr(0, length - 1) + 'b';
    const std::string swapped = name.substr(0, length - 2) + "ba";
    for (const DistanceCase& c : {DistanceCase{name, slipped, 1}, DistanceCase{name, "", length},
                                  DistanceCase{swapped, slipped, 1}}) {
      EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << length << ": " << c.a << " / " << c.b;
      EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << length << ": " << c.b << " / " << c.a;
    }
  }
}

// The distance as the textbook table computes it: every cell, no bound, a swap of two
// neighbours one edit. The engine's faster methods must agree with it everywhere.
std::size_t reference_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// Every word of up to `length` letters from `alphabet`.
std::vector<std::string> all_words(std::string_view alphabet, std::size_t length) {
  std::vector<std::string> words{""};
  for (std::size_t start = 0; words.back().size() < length;) {
    const std::size_t end = words.size();
    for (std::size_t w = start; w < end; ++w) {
      for (const char c : alphabet) words.push_back(words[w] + c);
    }
    start = end;
  }
  return words;
}

TEST(Suggestion, EditDistanceAgreesWithTheFullTable) {
  // Every pair of short words over three letters: repeats, swaps and overlaps of all kinds.
  const std::vector<std::string> words = all_words("abc", 4);
  for (const std::string& a : words) {
    for (const std::string& b : words) {
      ASSERT_EQ(edit_distance(a, b), reference_distance(a, b)) << a << " / " << b;
      for (std::size_t limit = 0; limit < 3; ++limit) {
        ASSERT_EQ(argparse::detail::edit_distance_within(a, b, limit),
                  std::min(reference_distance(a, b), limit + 1))
            << a << " / " << b << " within " << limit;
      }
    }
  }
  // Long words, on both sides of 64 bytes, where one word of bits no longer holds a word.
  std::uint32_t state = 12345;
  const auto next_letter = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<char>('a' + (state >> 16) % 4);
  };
  for (const std::size_t length : {63, 64, 65, 80}) {
    for (int round = 0; round < 20; ++round) {
      std::string a;
      std::string b;
      for (std::size_t i = 0; i < length; ++i) a += next_letter();
      for (std::size_t i = 0; i + round % 3 < length; ++i) b += next_letter();
      EXPECT_EQ(edit_distance(a, b), reference_distance(a, b)) << a << " / " << b;
      b = a;
      std::swap(b[length / 2], b[length / 2 + 1]);
      b.erase(length / 3, 1);
      EXPECT_EQ(edit_distance(a, b), reference_distance(a, b)) << a << " / " << b;
    }
  }
}

constexpr argparse::Alias store_alias[] = {{"put", false}};
constexpr argparse::Arg store_args[] = {
    argparse::Arg::positional("name", "NAME"),
    argparse::Arg::flag("all", "all", "ALL"),
    argparse::Arg::option("weight", "weight", "WEIGHT"),
};
constexpr argparse::Command depot_subcommands[] = {
    argparse::Command("store").with_aliases(store_alias).with_args(store_args),
    argparse::Command("stash").with_hidden(), argparse::Command("status"),
    argparse::Command("reconcile_the_inventory_of_every_shelf_by_weight"),  // 48 characters
};
constexpr argparse::Command depot = argparse::Command("depot").with_subcommands(depot_subcommands);

struct NearCase {
  std::string_view word;
  std::optional<std::string> offered;
};

TEST(Suggestion, OffersOnlyShownNamesNearEnough) {
  const NearCase cases[] = {
      {"stroe", "store"},       // a swap
      {"statsu", "status"},     // one swap; the hidden "stash" is as near but never offered
      {"stahs", std::nullopt},  // near only the hidden command
      {"pu", std::nullopt},     // near only the alias
      {"hepl", "help"},         // the built-in subcommand is shown in help, so it may be offered
      {"xyzzy", std::nullopt},
      {"s", std::nullopt},  // too short to be near anything on purpose
      {"reconcile_the_inventory_of_every_shelf_by_wieght",
       "reconcile_the_inventory_of_every_shelf_by_weight"},
  };
  for (const NearCase& c : cases) {
    EXPECT_EQ(argparse::detail::similar_subcommand(depot, c.word), c.offered) << c.word;
  }
  const std::string huge(100000, 's');
  EXPECT_EQ(argparse::detail::similar_subcommand(depot, huge), std::nullopt);
  EXPECT_EQ(argparse::detail::similar_subcommand(depot_subcommands[2], "stroe"), std::nullopt)
      << "a command without subcommands has nothing to offer";
}

TEST(Suggestion, OffersLongOptionsWithTheirHyphens) {
  const argparse::Command& store = depot_subcommands[0];
  const NearCase cases[] = {
      {"--al", "--all"},    {"--wieght", "--weight"},   {"--wieght=3", "--weight"},
      {"-all", "--all"},    {"--hlep", "--help"},       {"--name", std::nullopt},  // positional
      {"-a", std::nullopt}, {"--zzzzzz", std::nullopt},
  };
  for (const NearCase& c : cases) {
    EXPECT_EQ(argparse::detail::similar_option(store, c.word), c.offered) << c.word;
  }
}

}  // namespace

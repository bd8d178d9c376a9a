// Very long argument vectors are parsed or refused without quadratic work or deep
// recursion (no timing assertions: a regression shows as a hang or a crash).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "argparse/parser.hpp"
#include "test_grammar.hpp"

namespace argparse = corvane::argparse;

namespace {

constexpr std::size_t many = 100'000;

TEST(LargeInput, AListSwallowsAHundredThousandWords) {
  std::vector<std::string> storage;
  storage.reserve(many);
  // Once the list has its first value, words that look like options are values too.
  for (std::size_t i = 0; i < many; ++i) storage.push_back(i % 3 == 1 ? "--x" : std::to_string(i));
  std::vector<std::string_view> args{"depot", "notes", "me"};
  args.insert(args.end(), storage.begin(), storage.end());

  auto result = argparse::parse(depot::root, args);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  auto notes = result->remove_subcommand();
  ASSERT_TRUE(notes.has_value());
  const auto text = notes->second.remove_many<std::string>("text");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, storage);
}

TEST(LargeInput, AHundredThousandExtraPositionalsAreRefused) {
  std::vector<std::string_view> args{"depot", "store"};
  args.insert(args.end(), many, "word");
  auto result = argparse::parse(depot::root, args);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), argparse::ParseErrorKind::UnexpectedPositional);
}

TEST(LargeInput, AHundredThousandLevelsDoNotRecurse) {
  // Only a (mistaken) tree that contains itself can be this deep; the engine must
  // still neither recurse per word nor when the results are destroyed.
  argparse::Command loop[1];
  loop[0] = argparse::Command("again").with_subcommands(loop, 1);
  const argparse::Command top = argparse::Command("top").with_subcommands(loop, 1);
  std::vector<std::string_view> args{"top"};
  args.insert(args.end(), many, "again");

  auto result = argparse::parse(top, args);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  std::size_t depth = 0;
  for (const argparse::ParseResults* level = &result.value(); level->subcommand_name();
       level = level->subcommand_results()) {
    ++depth;
  }
  EXPECT_EQ(depth, many);

  args.push_back("--bogus");  // an error this deep is rendered with a long usage line
  auto refused = argparse::parse(top, args);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), argparse::ParseErrorKind::UnknownArgument);
}

}  // namespace

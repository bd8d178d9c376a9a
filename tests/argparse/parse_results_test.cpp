// The typed operations a conversion performs on results, and the defects that stop
// the process instead of returning.

#include "argparse/parse_results.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "argparse/parser.hpp"
#include "test_grammar.hpp"

namespace argparse = corvane::argparse;

namespace {

using argparse::ParseResults;
using argparse::ValueType;

// Six identifiers cover the four value types. "unset" is declared but gets no push, so tests can
// tell a declared, empty identifier from an undeclared one. "tags" is pushed as b, a, c, an order
// that sorting would change. Taking values empties the results, so a test builds its own copy
// here.
ParseResults sample() {
  ParseResults r;
  r.declare("name", ValueType::Text);
  r.declare("tags", ValueType::Text);
  r.declare("size", ValueType::U64);
  r.declare("fast", ValueType::Bool);
  r.declare("port", ValueType::U32);
  r.declare("unset", ValueType::Text);
  r.push("name", std::string("box"));
  r.push("tags", std::string("b"));
  r.push("tags", std::string("a"));
  r.push("tags", std::string("c"));
  // The pushed C++ type has to match the declared ValueType exactly, hence the braces: a plain 7
  // is an int, not the U64 that "size" was declared with.
  r.push("size", std::uint64_t{7});
  r.push("fast", true);
  r.push("port", std::uint32_t{80});
  return r;
}

// Taking a value leaves the declaration in place, so the second take of "name" yields nullopt
// instead of stopping the process as an undeclared identifier would.
TEST(ParseResults, RemoveOneTakesTheValueOnce) {
  ParseResults r = sample();
  EXPECT_TRUE(r.contains_id("name"));
  EXPECT_EQ(r.remove_one<std::string>("name"), "box");
  EXPECT_FALSE(r.contains_id("name"));
  EXPECT_EQ(r.remove_one<std::string>("name"), std::nullopt);
  EXPECT_EQ(r.remove_one<std::uint64_t>("size"), 7u);
  EXPECT_EQ(r.remove_one<bool>("fast"), true);
  EXPECT_EQ(r.remove_one<std::uint32_t>("port"), 80u);
}

// With b, a, c held, remove_one returns b and discards a and c. A later remove_many therefore
// finds nullopt, not the two left over.
TEST(ParseResults, RemoveOneOfSeveralTakesTheFirstAndDropsTheRest) {
  ParseResults r = sample();
  EXPECT_EQ(r.remove_one<std::string>("tags"), "b");
  EXPECT_FALSE(r.contains_id("tags"));
  EXPECT_EQ(r.remove_many<std::string>("tags"), std::nullopt);
}

TEST(ParseResults, RemoveManyKeepsCommandLineOrder) {
  ParseResults r = sample();
  EXPECT_EQ(r.remove_many<std::string>("tags"), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(r.remove_many<std::string>("tags"), std::nullopt);
  // A single value can also be taken as a list and comes back as a vector of one, still under its
  // declared type.
  EXPECT_EQ(r.remove_many<std::uint64_t>("size"), (std::vector<std::uint64_t>{7}));
}

// contains_id is the call that may be asked about an undeclared identifier: it answers false,
// whereas remove_one and remove_many stop the process, as the death tests below show.
TEST(ParseResults, DeclaredButEmptyAndUndeclaredHoldNothing) {
  ParseResults r = sample();
  EXPECT_FALSE(r.contains_id("unset"));
  EXPECT_EQ(r.remove_one<std::string>("unset"), std::nullopt);
  EXPECT_EQ(r.remove_many<std::string>("unset"), std::nullopt);
  EXPECT_FALSE(r.contains_id("never-declared"));
  EXPECT_FALSE(r.contains_id(""));
}

TEST(ParseResults, TheEmptyIdentifierIsAnOrdinaryIdentifier) {
  ParseResults r;
  r.declare("", ValueType::Text);
  EXPECT_FALSE(r.contains_id(""));
  r.push("", std::string("raw"));
  EXPECT_TRUE(r.contains_id(""));
  EXPECT_EQ(r.remove_many<std::string>(""), (std::vector<std::string>{"raw"}));
}

TEST(ParseResults, SubcommandIsReadThenTakenOut) {
  ParseResults r;
  EXPECT_EQ(r.subcommand_name(), std::nullopt);
  EXPECT_EQ(r.remove_subcommand(), std::nullopt);

  r.set_subcommand("send", sample());
  EXPECT_EQ(r.subcommand_name(), "send");
  EXPECT_EQ(r.subcommand_name(), "send");  // reading does not take it
  auto sub = r.remove_subcommand();
  // ASSERT rather than EXPECT, because the next lines dereference the optional and must not run
  // when it is empty.
  ASSERT_TRUE(sub.has_value());
  EXPECT_EQ(sub->first, "send");
  EXPECT_EQ(sub->second.remove_one<std::string>("name"), "box");
  EXPECT_EQ(r.subcommand_name(), std::nullopt);
  EXPECT_EQ(r.remove_subcommand(), std::nullopt);
}

TEST(ParseResults, AfterAParseFlagsAndDefaultsAlwaysHoldAValue) {
  std::vector<std::string_view> args{"depot", "store", "box"};
  auto parsed = argparse::parse(depot::root, args);
  ASSERT_TRUE(parsed.has_value());
  // The values of "store" live one level down, so they have to be taken from the subcommand's
  // results and not from the parsed top level.
  auto store = parsed->remove_subcommand();
  ASSERT_TRUE(store.has_value());
  ParseResults& r = store->second;
  EXPECT_TRUE(r.contains_id("fragile"));
  EXPECT_TRUE(r.contains_id("weight"));
  EXPECT_TRUE(r.contains_id("shelf"));
  EXPECT_FALSE(r.contains_id("label"));
  EXPECT_FALSE(r.contains_id(""));
  // Comparing the optional with false also proves that a value is held, since an empty optional is
  // not equal to false. The next two takes show defaults arriving in their declared types: the
  // text "1" becomes the number 1.
  EXPECT_EQ(r.remove_one<bool>("fragile"), false);
  EXPECT_EQ(r.remove_one<std::uint64_t>("weight"), 1u);
  EXPECT_EQ(r.remove_one<std::string>("shelf"), "main");
}

// Results assembled by hand: some identifiers declared one by one, then several at
// once, on either side of what the results hold without a heap allocation. Each keeps
// its own value.
TEST(ParseResults, DeclaringSeveralAtOnceKeepsWhatWasDeclaredBefore) {
  static constexpr std::string_view one_by_one[] = {"a0", "a1", "a2", "a3", "a4",
                                                    "a5", "a6", "a7", "a8", "a9"};
  static constexpr argparse::Arg at_once[] = {
      argparse::Arg::positional("b0", "B"), argparse::Arg::positional("b1", "B"),
      argparse::Arg::positional("b2", "B"), argparse::Arg::positional("b3", "B"),
      argparse::Arg::positional("b4", "B"), argparse::Arg::positional("b5", "B"),
      argparse::Arg::positional("b6", "B"), argparse::Arg::positional("b7", "B"),
      argparse::Arg::positional("b8", "B"), argparse::Arg::positional("b9", "B")};
  // The rows below need this to be between 3 and 9: inline_count - 3 would wrap below that, and
  // inline_count + 1 may not exceed the ten entries in the arrays above. Extend both arrays if it
  // grows past 9.
  constexpr std::size_t inline_count = ParseResults::inline_declarations;
  struct Row {
    std::size_t before;
    std::size_t together;
  };
  // In order, the rows fill the inline space exactly with one group, exceed it by one from empty,
  // fill it with a group of 3, cross its end inside a group, fill its last place, add one when it
  // is full, and add a group that is too large by itself.
  const Row rows[] = {
      {0, inline_count},     {0, inline_count + 1}, {inline_count - 3, 3}, {inline_count - 2, 3},
      {inline_count - 1, 1}, {inline_count, 1},     {3, inline_count + 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.before) + " one by one, then " + std::to_string(row.together) +
                 " at once");
    ParseResults r;
    const std::span<const std::string_view> singles(one_by_one, row.before);
    const std::span<const argparse::Arg> group(at_once, row.together);
    for (const std::string_view id : singles) r.declare(id, ValueType::Text);
    r.declare(group);
    // Pushing starts after the last declaration, so an entry lost while the storage grew would
    // stop here. Each value equals its own identifier, so two mixed-up entries show as a mismatch,
    // such as b3 yielding "b2".
    for (const std::string_view id : singles) r.push(id, std::string(id));
    for (const argparse::Arg& arg : group) r.push(arg.id, std::string(arg.id));
    for (const std::string_view id : singles) EXPECT_EQ(r.remove_one<std::string>(id), id);
    for (const argparse::Arg& arg : group) EXPECT_EQ(r.remove_one<std::string>(arg.id), arg.id);
  }
}

using ParseResultsDeathTest = ::testing::Test;

TEST_F(ParseResultsDeathTest, TakingAnUndeclaredIdentifierStops) {
  // The statement runs in a child process, so the stop does not end the test run. The second
  // argument is a pattern searched for in what the child writes to standard error.
  EXPECT_DEATH(sample().remove_one<std::string>("nope"), "undeclared identifier 'nope'");
  EXPECT_DEATH(sample().remove_many<std::string>("nope"), "undeclared identifier 'nope'");
}

TEST_F(ParseResultsDeathTest, TakingWithAnotherTypeStops) {
  EXPECT_DEATH(sample().remove_one<std::uint64_t>("name"),
               "identifier 'name' as U64 but it is declared as Text");
  EXPECT_DEATH(sample().remove_many<std::string>("size"),
               "identifier 'size' as Text but it is declared as U64");
  // Even when it holds no value: the mistake is in the program, not in the input.
  EXPECT_DEATH(sample().remove_one<bool>("unset"), "'unset' as Bool");
}

TEST_F(ParseResultsDeathTest, PushingAWrongTypeStops) {
  // push converts nothing: the text "7" is not read as a number for a U64 identifier.
  EXPECT_DEATH(sample().push("size", std::string("7")), "'size' declared as U64");
  EXPECT_DEATH(sample().push("nope", true), "undeclared identifier 'nope'");
}

}  // namespace

namespace {

// Reading the wrong side of a Result is a caller's defect: it throws, as
// std::expected::value() does, with a message that says what happened, so that a test
// runner fails the one case instead of losing the process.
TEST(Result, WrongSideThrowsWithAMessage) {
  const std::vector<std::string_view> unknown{"depot", "nope"};
  const std::vector<std::string_view> stored{"depot", "store", "box"};
  auto failed = argparse::parse(depot::root, unknown);
  // Caught by hand instead of with EXPECT_THROW, because both the message and the error carried by
  // the exception are checked.
  try {
    (void)failed.value();
    ADD_FAILURE() << "value() on an error did not throw";
  } catch (const argparse::BadResultAccess& error) {
    EXPECT_STREQ(error.what(),
                 "argparse::Result::value() called on an error (UnrecognizedSubcommand): "
                 "unrecognized subcommand 'nope'");
    // A wrong value() call carries the parse error along; a wrong error() call, further down, has
    // none to carry.
    ASSERT_TRUE(error.error().has_value());
    EXPECT_EQ(error.error()->kind(), argparse::ParseErrorKind::UnrecognizedSubcommand);
  }
  EXPECT_THROW((void)failed->subcommand_name(), argparse::BadResultAccess);
  // The move makes this the last use of failed, and it exercises value() on an rvalue.
  EXPECT_THROW((void)std::move(failed).value(), argparse::BadResultAccess);
  auto parsed = argparse::parse(depot::root, stored);
  try {
    (void)parsed.error();
    ADD_FAILURE() << "error() on a value did not throw";
  } catch (const argparse::BadResultAccess& error) {
    EXPECT_STREQ(error.what(), "argparse::Result::error() called on a value");
    EXPECT_FALSE(error.error().has_value());
  }
  // The right side reads as before.
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->subcommand_name(), "store");
}

}  // namespace

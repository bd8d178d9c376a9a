// Definition mistakes that validate() finds, each on a tree that has only that mistake.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "argparse/parser.hpp"
#include "test_grammar.hpp"

namespace argparse = corvane::argparse;

namespace {

using argparse::Action;
using argparse::Alias;
using argparse::Arg;
using argparse::ArgGroup;
using argparse::Command;
using argparse::ValueCount;
using argparse::ValueType;
using Problems = std::vector<std::string>;

// validate() returns its findings as text, one string for each mistake, so an empty vector means a
// sound tree. A command with no arguments and no subcommands counts as sound.
TEST(Validate, SoundTreesHaveNoProblems) {
  EXPECT_EQ(argparse::validate(depot::root), Problems{});
  EXPECT_EQ(argparse::validate(Command("bare")), Problems{});
}

// The alias of `b` is the name of the first command, so 'a' is used three times: as a name, as an
// alias and as a name again. Each use after the first gives a report, hence two equal lines in the
// expected list.
constexpr Alias twice_alias[] = {{"a", false}};
constexpr Command duplicate_names[] = {
    Command("a"),
    Command("b").with_aliases(twice_alias),
    Command("a"),
};
constexpr Command builtin_clash[] = {Command("help"), Command("-x"), Command("")};

// The second entry repeats just the identifier of the first, the third repeats its long and short
// names under a new identifier. The last three clash with --help, clash with -h, and have '='
// inside the long name.
constexpr Arg duplicate_args[] = {
    Arg::option("x", "same", "X").with_short('s'), Arg::option("x", "other", "X"),
    Arg::option("y", "same", "Y").with_short('s'), Arg::flag("h", "help", "H"),
    Arg::flag("q", "q", "Q").with_short('h'),      Arg::option("bad", "a=b", "BAD"),
};

// 4294967296 is one more than the largest 32-bit unsigned value, so it is a decimal number yet out
// of range for U32. The flag `f` carries two mistakes and gives two reports.
constexpr Arg bad_kinds[] = {
    Arg::option("n", "n", "N").with_type(ValueType::U64).with_default("abc"),
    Arg::option("m", "m", "M").with_type(ValueType::U32).with_default("4294967296"),
    Arg::flag("f", "f", "F").with_default("true").with_required(),
    Arg::flag("g", "g", "G").with_type(ValueType::Text),
    Arg::option("r", "r", "R").with_required().with_default("x"),
    Arg::option("v", "v", ""),
};

// `req` comes after the optional `opt`, and `after` comes behind a list that takes one or more
// words. The list itself gives no report, although it also follows an optional argument.
constexpr Arg bad_positionals[] = {
    Arg::positional("opt", "OPT"),
    Arg::positional("req", "REQ").with_required(),
    Arg::positional("list", "LIST")
        .with_action(Action::Append)
        .with_count(1, ValueCount::unbounded),
    Arg::positional("after", "AFTER"),
};

// 'a' is declared in `group_args` and 'ghost' is not, so the group gives one report, for 'ghost'.
constexpr std::string_view members[] = {"a", "ghost"};
constexpr Arg group_args[] = {Arg::flag("a", "a", "A")};

// The comparisons are on whole vectors, so the order of the reports counts as well as their text.
// Reports follow the order of declaration; within one argument the long name comes before the
// short name, and a default value before the required setting.
TEST(Validate, EachMistakeIsReportedWithItsPlace) {
  EXPECT_EQ(
      argparse::validate(Command("t").with_subcommands(duplicate_names)),
      (Problems{"t: subcommand name 'a' is used twice", "t: subcommand name 'a' is used twice"}));
  EXPECT_EQ(
      argparse::validate(Command("t").with_subcommands(builtin_clash)),
      (Problems{"t: subcommand name 'help' clashes with the built-in help subcommand",
                "t: subcommand name '-x' begins with '-'", "t: a subcommand has an empty name"}));
  EXPECT_EQ(argparse::validate(Command("t").with_args(duplicate_args)),
            (Problems{
                "t: identifier 'x' is declared twice",
                "t: argument 'y': long name '--same' is declared twice",
                "t: argument 'y': short name '-s' is declared twice",
                "t: argument 'h': long name '--help' clashes with the built-in help flag",
                "t: argument 'q': short name '-h' clashes with the built-in help flag",
                "t: argument 'bad': long name '--a=b' must not begin with '-' or contain '='",
            }));
  EXPECT_EQ(argparse::validate(Command("t").with_args(bad_kinds)),
            (Problems{
                "t: argument 'n': default 'abc' does not read as U64: not a decimal number",
                "t: argument 'm': default '4294967296' does not read as U32: number out of range "
                "0..4294967295",
                "t: argument 'f': a flag cannot have a default value",
                "t: argument 'f': a flag cannot be required",
                "t: argument 'g': a flag must have the value type Bool",
                "t: argument 'r': is required and has a default value",
                "t: argument 'v': takes values but has no value name",
            }));
  EXPECT_EQ(argparse::validate(Command("t").with_args(bad_positionals)),
            (Problems{
                "t: argument 'req': a required positional argument follows an optional one",
                "t: argument 'after': follows a list, which must be the last positional argument",
            }));
  EXPECT_EQ(
      argparse::validate(Command("t").with_args(group_args).with_group(ArgGroup{"G", members})),
      Problems{"t: group 'G': member 'ghost' is not declared"});
}

constexpr Arg nested_bad[] = {
    Arg::option("n", "n", "N").with_type(ValueType::U64).with_default("x")};
constexpr Command inner[] = {Command("leaf").with_args(nested_bad)};
constexpr Command outer[] = {Command("mid").with_subcommands(inner)};

// The place in a report is the names from the root down to the faulty command, joined by spaces:
// here `top`, `mid`, `leaf`.
TEST(Validate, NestedProblemsNameTheirPath) {
  EXPECT_EQ(argparse::validate(Command("top").with_subcommands(outer)),
            Problems{"top mid leaf: argument 'n': default 'x' does not read as U64: not a "
                     "decimal number"});
}

// The two tables hold different names, so appending one after the other causes no duplicate-name
// report.
constexpr Command one_table[] = {Command("a")};
constexpr Command another_table[] = {Command("b")};

TEST(Validate, AppendedTablesBeyondTheLimitAreReported) {
  Command full("t");
  // Each table holds one command, so size() below equals the number of tables kept. Exactly
  // max_tables appends must fit without overflow.
  for (std::size_t i = 0; i < argparse::SubcommandList::max_tables; ++i) {
    full = full.with_more_subcommands(i % 2 == 0 ? one_table : another_table);
  }
  EXPECT_EQ(full.subcommands().size(), argparse::SubcommandList::max_tables);
  EXPECT_FALSE(full.subcommands().overflowed());
  const Command two_tables =
      Command("t").with_more_subcommands(one_table).with_more_subcommands(another_table);
  EXPECT_TRUE(argparse::validate(two_tables).empty());

  Command too_many("t");
  // The `<=` makes one append more than the limit. With a limit of 2 there are three appends; the
  // third is left out, so the size stays at 2 while overflowed() turns true.
  for (std::size_t i = 0; i <= argparse::SubcommandList::max_tables; ++i) {
    too_many = too_many.with_more_subcommands(i == 0 ? one_table : another_table);
  }
  EXPECT_TRUE(too_many.subcommands().overflowed());
  EXPECT_EQ(too_many.subcommands().size(), argparse::SubcommandList::max_tables);
  const Problems problems = argparse::validate(too_many);
  // front() on an empty vector is undefined, so the test has to stop here when nothing was
  // reported.
  ASSERT_FALSE(problems.empty());
  // The text contains the limit as a number, so a change of max_tables must be followed here.
  EXPECT_EQ(problems.front(),
            "t: more than 2 subcommand tables were appended; the later ones are left out");
  // Setting the subcommands starts a new list.
  EXPECT_FALSE(too_many.with_subcommands(one_table).subcommands().overflowed());
  EXPECT_EQ(too_many.with_subcommands(one_table).subcommands().size(), 1u);
}

TEST(Validate, ATreeThatContainsItselfIsReportedNotFollowed) {
  // The array is a local that is not constexpr because its element must refer to the array that
  // holds it. After the assignment `again` has itself as its subcommand.
  Command loop[1];
  loop[0] = Command("again").with_subcommands(loop, 1);
  // The walk goes from `top` to `again` and meets `again` once more below itself. It reports that
  // second meeting and goes no deeper, which is why the name stands twice in the path.
  EXPECT_EQ(argparse::validate(Command("top").with_subcommands(loop, 1)),
            Problems{"top again again: the command contains itself"});
}

}  // namespace

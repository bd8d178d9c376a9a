// The wording of every error the engine reports, how user words are quoted, and the
// rendered text around a message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "argparse/parse_error.hpp"
#include "argparse/parser.hpp"
#include "test_grammar.hpp"

namespace argparse = corvane::argparse;

namespace {

using argparse::ParseError;
using argparse::ParseErrorKind;

// Takes only the words after the program name and hands back the whole result, so that a test can
// look at the kind, the message and the rendered text.
argparse::Result<argparse::ParseResults> parse_words(const argparse::Command& root,
                                                     std::vector<std::string_view> words) {
  words.insert(words.begin(), "depot");
  return argparse::parse(root, words);
}

// `name` only labels a failure. `message` is the bare wording, without the `error: ` that the
// rendered text puts in front.
struct MessageCase {
  std::string_view name;
  std::vector<std::string_view> words;
  std::string_view message;
};

// An argument is named by its full form whichever spelling was typed, so `-l` is reported as `-l,
// --label <LABEL>`. The advice in brackets repeats the typed spelling instead: `--label=-x` in one
// case, `-l=-5` in the other.
TEST(Messages, OneFormPerKind) {
  // The large numbers sit one past the limit: 18446744073709551616 is 2^64 and 4294967296 is 2^32.
  // A negative number has its own wording for `--weight`, while `--count` answers with its range.
  // In `unexpected_positional`, `a` and `b` fill `<NAME>` and `[SHELF]`, which leaves `c` over.
  const std::vector<MessageCase> cases = {
      {"unknown_long", {"--version"}, "unknown argument '--version'"},
      {"unknown_short", {"store", "-5"}, "unknown argument '-5'"},
      {"unexpected_positional", {"store", "a", "b", "c"}, "unexpected positional argument 'c'"},
      {"unrecognized_subcommand", {"nope"}, "unrecognized subcommand 'nope'"},
      {"not_a_number",
       {"store", "box", "--weight", "abc"},
       "invalid value 'abc' for '--weight <WEIGHT>': not a decimal number"},
      {"empty_number",
       {"store", "box", "--weight="},
       "invalid value '' for '--weight <WEIGHT>': an empty value is not a number"},
      {"negative_u64",
       {"store", "box", "--weight=-1"},
       "invalid value '-1' for '--weight <WEIGHT>': negative numbers are not accepted"},
      {"too_large_u64",
       {"store", "box", "--weight", "18446744073709551616"},
       "invalid value '18446744073709551616' for '--weight <WEIGHT>': number too large, the "
       "maximum is 18446744073709551615"},
      {"out_of_range_u32",
       {"store", "box", "--count", "4294967296"},
       "invalid value '4294967296' for '--count <COUNT>': number out of range 0..4294967295"},
      {"negative_u32",
       {"store", "box", "--count=-1"},
       "invalid value '-1' for '--count <COUNT>': number out of range 0..4294967295"},
      {"invalid_utf8_positional",
       {"store", "\xff"},
       "invalid value '\\xFF' for '<NAME>': not valid UTF-8"},
      {"invalid_utf8_list",
       {"notes", "me", "a", "b\xc3"},
       "invalid value 'b\\xC3' for '[TEXT]...': not valid UTF-8"},
      {"missing_value",
       {"store", "box", "-l"},
       "a value is required for '-l, --label <LABEL>' but none was given"},
      {"missing_value_hyphen_word",
       {"store", "box", "--label", "-x"},
       "a value is required for '-l, --label <LABEL>' but none was given: '-x' begins with '-' "
       "(write '--label=-x' to pass it as the value)"},
      {"missing_value_negative_number",
       {"store", "box", "-l", "-5"},
       "a value is required for '-l, --label <LABEL>' but none was given: '-5' begins with '-' "
       "(write '-l=-5' to pass it as the value)"},
      {"unexpected_value",
       {"store", "box", "--fragile=yes"},
       "unexpected value 'yes' for the flag '--fragile'"},
      {"unexpected_value_on_help", {"-h=1"}, "unexpected value '1' for the flag '-h, --help'"},
      {"duplicate",
       {"store", "box", "--fragile", "--fragile"},
       "the argument '--fragile' was given more than once"},
      {"conflict",
       {"pick", "--left", "--right"},
       "the argument '--right' cannot be used with '--left'"},
      {"missing_argument", {"store"}, "the following required argument was not provided: <NAME>"},
      {"missing_group_member",
       {"pick"},
       "one of the following arguments must be provided: --left, --right"},
      {"no_subcommand",
       {"crate", "--dry-run"},
       "a subcommand is required but one was not provided"},
  };
  for (const MessageCase& c : cases) {
    auto result = parse_words(depot::root, c.words);
    // A case that parses has no error to read, so it is recorded and skipped. `ADD_FAILURE` does
    // not end the test, and the remaining cases still run.
    if (result.has_value()) {
      ADD_FAILURE() << c.name << ": parsed";
      continue;
    }
    EXPECT_EQ(result.error().message(), c.message) << c.name;
  }
}

TEST(Messages, SeveralMissingArgumentsAreNamedTogether) {
  static constexpr argparse::Arg args[] = {
      argparse::Arg::positional("from", "FROM").with_required(),
      argparse::Arg::positional("to", "TO").with_required(),
      argparse::Arg::option("via", "via", "VIA").with_required(),
  };
  static constexpr auto cmd = argparse::Command("route").with_args(args);
  // `a` fills `<FROM>` and `x` belongs to `--via`, which leaves `<TO>` alone and calls for the
  // singular wording.
  auto one = parse_words(cmd, {"a", "--via", "x"});
  ASSERT_FALSE(one.has_value());
  EXPECT_EQ(one.error().message(), "the following required argument was not provided: <TO>");
  // With no words at all this command reports its missing arguments, where the root of the test
  // grammar would show help. They are listed in the order of `args`.
  auto all = parse_words(cmd, {});
  ASSERT_FALSE(all.has_value());
  EXPECT_EQ(all.error().kind(), ParseErrorKind::MissingArgument);
  EXPECT_EQ(all.error().message(),
            "the following required arguments were not provided: <FROM>, <TO>, --via <VIA>");
}

TEST(Messages, UserWordsAreQuotedPrintablyAndUnambiguously) {
  struct Quote {
    std::string_view word;
    std::string_view shown;
  };
  const std::vector<Quote> cases = {
      {"--a\nb\tc\rd", "'--a\\nb\\tc\\rd'"}, {"--esc\x1b[2J", "'--esc\\x1B[2J'"},
      {"--del\x7f", "'--del\\x7F'"},         {"--bad\xff\xfe", "'--bad\\xFF\\xFE'"},
      {"--c1\xc2\x85", "'--c1\\u{85}'"},     {"--back\\slash'quote", "'--back\\\\slash\\'quote'"},
      {"--caf\xc3\xa9", "'--caf\xc3\xa9'"},
  };
  // Each word begins with `--` and matches no option, so the same message comes back around the
  // quoted word.
  for (const Quote& q : cases) {
    auto result = parse_words(depot::root, {q.word});
    ASSERT_FALSE(result.has_value()) << q.shown;
    EXPECT_EQ(result.error().message(), "unknown argument " + std::string(q.shown));
  }
  // The explicit length of 5 is needed: without it the string would end at the NUL and hold only
  // `--x`. The NUL is expected by its number, as `\x00`, not as the `\0` of
  // `single_quoted_escapes`.
  const std::string with_nul("--x\0y", 5);
  auto result = parse_words(depot::root, {with_nul});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "unknown argument '--x\\x00y'");
}

TEST(Rendering, ErrorAtTheLevelWhereItHappened) {
  // The usage line must be that of `crate open`, where the value was refused, not that of the
  // root.
  auto bad_value = parse_words(depot::root, {"crate", "open", "7", "--limit", "x"});
  ASSERT_FALSE(bad_value.has_value());
  EXPECT_EQ(bad_value.error().rendered(),
            "error: invalid value 'x' for '--limit <LIMIT>': not a decimal number\n"
            "\n"
            "Usage: depot crate open [OPTIONS] <ID>\n"
            "\n"
            "For more information, try '--help'.\n");

  // `--dry-run` belongs to `crate`, but the missing `<ID>` belongs to `open`, so the deeper level
  // supplies the usage line.
  auto missing = parse_words(depot::root, {"crate", "--dry-run", "open"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().rendered(),
            "error: the following required argument was not provided: <ID>\n"
            "\n"
            "Usage: depot crate open [OPTIONS] <ID>\n"
            "\n"
            "For more information, try '--help'.\n");

  // `help NAME` that names nothing is reported at the level it searched.
  auto unknown = parse_words(depot::root, {"crate", "help", "nope"});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().kind(), ParseErrorKind::UnrecognizedSubcommand);
  EXPECT_EQ(unknown.error().rendered(),
            "error: unrecognized subcommand 'nope'\n"
            "\n"
            "Usage: depot crate [OPTIONS] <COMMAND>\n"
            "\n"
            "For more information, try '--help'.\n");
}

TEST(Rendering, FormatKeepsKindAndMessage) {
  // `make` knows no command. It is `format` that later adds the usage line and the hint, and it
  // must leave kind and message as they were.
  ParseError e = ParseError::make(ParseErrorKind::MissingArgument,
                                  "the following required argument was not provided: self_id");
  // Complete from the start: without a command to take a usage from, the message alone.
  EXPECT_EQ(e.rendered(), "error: the following required argument was not provided: self_id\n");
  e.format(depot::root);
  EXPECT_EQ(e.kind(), ParseErrorKind::MissingArgument);
  EXPECT_EQ(e.message(), "the following required argument was not provided: self_id");
  EXPECT_EQ(e.rendered(),
            "error: the following required argument was not provided: self_id\n"
            "\n"
            "Usage: depot [COMMAND]\n"
            "\n"
            "For more information, try '--help'.\n");

  // The second argument takes the place of the root's name in the usage line: `dpt` instead of
  // `depot`.
  const ParseError named =
      ParseError::make(ParseErrorKind::NoSubcommand, "m").formatted(depot::root, "dpt");
  EXPECT_EQ(named.rendered(),
            "error: m\n\nUsage: dpt [COMMAND]\n\nFor more information, try '--help'.\n");

  // Formatting twice gives the same result.
  ParseError again = named;
  // The second pass has to start from the message again; built on the rendered text, it would
  // repeat the prefix, the usage and the hint.
  again.format(depot::root, "dpt");
  EXPECT_EQ(again, named);
}

TEST(Rendering, HelpOutcomesRenderAsTheirHelp) {
  // For this kind `format` adds nothing: the message is already the finished output, even though a
  // command is now at hand to take a usage line from.
  ParseError help = ParseError::make(ParseErrorKind::HelpRequested, "Some help\n");
  help.format(depot::root);
  EXPECT_EQ(help.rendered(), "Some help\n");
  EXPECT_EQ(help.message(), "Some help\n");

  // Here the page comes from the parser itself. Having no words counts as its own kind,
  // `HelpOnEmpty`, and is rendered just as bare as requested help.
  auto empty = parse_words(depot::root, {});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().kind(), ParseErrorKind::HelpOnEmpty);
  EXPECT_EQ(empty.error().rendered(), empty.error().message());
}

// The names match the spelling of the enumerators, so a changed name shows up here.
TEST(Rendering, KindNames) {
  EXPECT_EQ(argparse::to_string(ParseErrorKind::MissingArgument), "MissingArgument");
  EXPECT_EQ(argparse::to_string(ParseErrorKind::UnrecognizedSubcommand), "UnrecognizedSubcommand");
  EXPECT_EQ(argparse::to_string(ParseErrorKind::InvalidUtf8), "InvalidUtf8");
}

}  // namespace

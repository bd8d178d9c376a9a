// "Did you mean" on the corvane grammar: a near shown name is offered on a line of its
// own, the word is still refused, and hidden commands and aliases are never offered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/parse.hpp"

namespace argparse = corvane::argparse;

namespace {

using argparse::ParseErrorKind;

// One refused command line, with the texts expected both from the error's accessors and from its
// rendered form.
struct TypoCase {
  // The views point at string literals, so they stay valid as long as the table does. The loop
  // reads args[1], so a row needs at least the program name and one word.
  std::vector<std::string_view> args;
  ParseErrorKind kind;
  // Must begin with "error: ", because the loop cuts that many characters off the front without
  // looking at them.
  std::string first_line;
  std::string offered;  // empty: no suggestion line
};

TEST(Suggestions, ATypoIsRefusedAndANearShownNameOffered) {
  const TypoCase cases[] = {
      {{"corvane", "lsit"},
       ParseErrorKind::UnrecognizedSubcommand,
       "error: unrecognized subcommand 'lsit'",
       "list"},
      {{"corvane", "sned", "t", "f"},
       ParseErrorKind::UnrecognizedSubcommand,
       "error: unrecognized subcommand 'sned'",
       "send"},
      {{"corvane", "pol"},
       ParseErrorKind::UnrecognizedSubcommand,
       "error: unrecognized subcommand 'pol'",
       "poll"},
      {{"corvane", "live", "amned-signoff", "me"},
       ParseErrorKind::UnrecognizedSubcommand,
       "error: unrecognized subcommand 'amned-signoff'",
       "amend-signoff"},
      {{"corvane", "help", "doctr"},
       ParseErrorKind::UnrecognizedSubcommand,
       "error: unrecognized subcommand 'doctr'",
       "doctor"},
      {{"corvane", "send", "t", "f", "--deferd"},
       ParseErrorKind::UnknownArgument,
       "error: unknown argument '--deferd'",
       "--deferred"},
      {{"corvane", "stop", "-all"},
       ParseErrorKind::UnknownArgument,
       "error: unknown argument '-all'",
       "--all"},
      {{"corvane", "--verison"},
       ParseErrorKind::UnknownArgument,
       "error: unknown argument '--verison'",
       ""},
      // Hidden commands and aliases stay out of sight, even one slip away.
      {{"corvane", "hook-chek"},
       ParseErrorKind::UnrecognizedSubcommand,
       "error: unrecognized subcommand 'hook-chek'",
       ""},
      {{"corvane", "_echo-comune", "u", "s", "p"},
       ParseErrorKind::UnrecognizedSubcommand,
       "error: unrecognized subcommand '_echo-comune'",
       ""},
      {{"corvane", "delivr", "t", "f"},
       ParseErrorKind::UnrecognizedSubcommand,
       "error: unrecognized subcommand 'delivr'",
       ""},
      {{"corvane", "foobar"},
       ParseErrorKind::UnrecognizedSubcommand,
       "error: unrecognized subcommand 'foobar'",
       ""},
  };
  for (const TypoCase& c : cases) {
    // Failures are labelled by the second word alone, so the row with 'amned-signoff' shows up as
    // "live ...".
    const std::string shown = std::string(c.args[1]) + " ...";
    auto result = corvane::parse_command_line(std::span<const std::string_view>(c.args));
    // The error is read next, so an accepted command line ends the test here and the remaining
    // rows do not run.
    ASSERT_FALSE(result) << shown;
    const argparse::ParseError& error = result.error();
    EXPECT_EQ(error.kind(), c.kind) << shown;
    // The message carries no prefix: dropping 7 characters leaves "unknown argument '-all'" for
    // the '-all' row.
    EXPECT_EQ(error.message(), c.first_line.substr(std::string("error: ").size())) << shown;
    EXPECT_EQ(error.suggestion(), c.offered) << shown;

    const std::string& text = error.rendered();
    const std::size_t first_end = text.find('\n');
    // Without this stop, npos + 1 would wrap to 0 and rest would be the whole text again.
    ASSERT_NE(first_end, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, first_end), c.first_line);
    const std::string rest = text.substr(first_end + 1);
    if (c.offered.empty()) {
      // The second line must be blank, so a suggestion line of any wording fails here.
      EXPECT_TRUE(rest.starts_with("\nUsage: ")) << text;
    } else {
      // For 'lsit' the second line is "  did you mean 'list'?", then a blank line and the usage,
      // whose wording is left open.
      EXPECT_TRUE(rest.starts_with("  did you mean '" + c.offered + "'?\n\nUsage: ")) << text;
    }
  }
}

}  // namespace

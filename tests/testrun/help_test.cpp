// The help layout: option rows built from the table by the alignment and wrapping rule.

#include "testrun/options/help.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testrun/options/option_table.hpp"

namespace testrun = corvane::testrun;

namespace {

using Rows = std::vector<std::string>;

// The rows carry no line ends, and the tests compare them whole, so padding and trailing spaces
// count.
Rows rows_of(testrun::OptionId id) { return testrun::option_help_rows(testrun::option_spec(id)); }

TEST(HelpRows, AlignHelpAtColumn24OrMoveItBelow) {
  const std::string indent(24, ' ');
  EXPECT_EQ(rows_of(testrun::OptionId::Help),
            (Rows{"    -h, --help          Display this message"}));
  // The names part is 8 + 14 = 22 characters, so two spaces of padding bring the help to column
  // 24.
  EXPECT_EQ(rows_of(testrun::OptionId::Logfile),
            (Rows{"        --logfile PATH  Write logs to the specified file (deprecated)"}));
  // A names part of exactly 23 characters still takes the help beside it.
  EXPECT_EQ(rows_of(testrun::OptionId::Unstable).front().substr(0, 24), "    -Z unstable-options ");
  // 24 characters and more push the help to the next row; the names keep their space.
  EXPECT_EQ(rows_of(testrun::OptionId::IncludeIgnored),
            (Rows{"        --include-ignored ", indent + "Run ignored and not ignored tests"}));
  // With a value placeholder the names row ends without a trailing space, unlike the row of
  // --include-ignored above.
  EXPECT_EQ(rows_of(testrun::OptionId::TestThreads),
            (Rows{"        --test-threads n_threads",
                  indent + "Number of threads used for running tests in parallel"}));
}

TEST(HelpRows, WrapAt54CharactersAndKeepTheAuthorsLineBreaks) {
  const std::string indent(24, ' ');
  // The first help row holds 52 characters; adding " be" would make 55, one past the limit, so the
  // wrap falls before that word.
  EXPECT_EQ(rows_of(testrun::OptionId::Skip),
            (Rows{"        --skip FILTER   Skip tests whose names contain FILTER (this flag can",
                  indent + "be used multiple times)"}));
  EXPECT_EQ(rows_of(testrun::OptionId::Quiet),
            (Rows{"    -q, --quiet         Display one character per test instead of one line.",
                  indent + "Alias to --format=terse"}));
  // Both kinds of break occur here. "Configure coloring of output:" is only 29 characters, so the
  // break after it comes from the help text itself, while "on" moves down because it would bring a
  // 52-character row to 55.
  EXPECT_EQ(rows_of(testrun::OptionId::Color),
            (Rows{"        --color auto|always|never", indent + "Configure coloring of output:",
                  indent + "auto = colorize if stdout is a tty and tests are run",
                  indent + "on serially (default);", indent + "always = always colorize output;",
                  indent + "never = never colorize output;"}));
  EXPECT_EQ(
      rows_of(testrun::OptionId::Format),
      (Rows{"        --format pretty|terse|json|junit",
            indent + "Configure formatting of output:", indent + "pretty = Print verbose output;",
            indent + "terse = Display one character per test;",
            indent + "json = Output a json document;",
            indent + "junit = Output a JUnit document"}));
}

TEST(HelpRows, NoHelpRowIsWiderThan54) {
  for (const testrun::OptionSpec& entry : testrun::option_table()) {
    const Rows rows = testrun::option_help_rows(entry);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The bound of 78 also covers a first row that holds names alone. Sizes are in bytes.
      EXPECT_LE(rows[i].size(), 24U + 54U) << rows[i];
      if (i > 0) {
        EXPECT_TRUE(rows[i].starts_with(std::string(24, ' '))) << rows[i];
      }
    }
  }
}

// The golden file is the screen of record: the expected options come from it, not
// from the table under test.
TEST(HelpText, IsTheGoldenScreen) {
  std::ifstream stream(TESTRUN_GOLDEN_DIR "/help.txt", std::ios::binary);
  std::string golden{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  // A file that cannot be opened reads as empty. Stopping here keeps the replace below from
  // throwing on a position that was not found.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(testrun::help_text("PROGRAM"), golden);
  // Only the first PROGRAM is replaced, so the second comparison also shows that a shorter name
  // changes that one place and shifts nothing else.
  golden.replace(golden.find("PROGRAM"), 7, "...");
  EXPECT_EQ(testrun::help_text("..."), golden);
}

TEST(OptionTable, IdsIndexTheirOwnEntries) {
  const auto table = testrun::option_table();
  // The loop alone would pass a table that lacks its last entries, so the size is checked first.
  ASSERT_EQ(table.size(), testrun::option_count);
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Two swapped entries fail at both of their indexes, each reported by its long name.
    EXPECT_EQ(static_cast<std::size_t>(table[i].id), i) << table[i].long_name;
  }
}

}  // namespace

// The option reader in-process: the refusals and their order, what an accepted
// command line comes to, and the numbers and texts it reads.

#include "testrun/options/options.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testrun/options/option_table.hpp"
#include "testrun/text_helpers/unsigned_number.hpp"
#include "text/utf8.hpp"

namespace testrun = corvane::testrun;
namespace text = corvane::text;

namespace {

using testrun::ReadOutcome;

// Most calls leave the channel flag out and so run off the development channel; a test that wants
// `-Z` accepted must pass true.
ReadOutcome read(const std::vector<std::string_view>& args, bool development_channel = false) {
  return testrun::read_options(args, development_channel);
}

// Folds the three kinds of outcome into one string, so a single comparison checks both the kind
// and, for a refusal, its exact message. The "refused: " prefix keeps a refusal from ever
// equalling "help" or "options", and a mismatch prints readable text.
std::string describe(const ReadOutcome& outcome) {
  // `get_if` gives null when the variant holds another alternative, so a null here means the line
  // was not refused and the next checks decide.
  if (const auto* refusal = std::get_if<testrun::Refusal>(&outcome))
    return "refused: " + refusal->message;
  if (std::holds_alternative<testrun::HelpRequested>(outcome)) return "help";
  // Reached by elimination, so an alternative added to ReadOutcome would be described as "options"
  // until it gets its own branch.
  return "options";
}

// The views point at string literals in the table below, which live for the whole run, so the rows
// need no storage of their own.
struct RefusalCase {
  std::string_view title;
  std::vector<std::string_view> args;
  // Has to be true for rows whose expected error lies behind the channel check. With `-Z stable`
  // and false, the reader would stop at the channel refusal and never reach the value of `Z`.
  bool development_channel;
  // The full text after the "refused: " prefix, compared exactly, so a change of wording in the
  // reader has to be made here too.
  std::string_view message;
};

// Each row holds the first error it must stop at; rows that hold several errors
// show which one wins.
const RefusalCase refusal_cases[] = {
    // The syntax itself.
    {"unknown long option", {"--frobnicate"}, false, "Unrecognized option: 'frobnicate'"},
    {"unknown option with a value", {"--frob=1"}, false, "Unrecognized option: 'frob'"},
    {"unknown short option", {"-x"}, false, "Unrecognized option: 'x'"},
    {"unknown letter in a group", {"-qx"}, false, "Unrecognized option: 'x'"},
    {"options are matched whole", {"--lis"}, false, "Unrecognized option: 'lis'"},
    {"non-ASCII letter named whole", {"-\xC3\xA9"}, false, "Unrecognized option: '\xC3\xA9'"},
    {"missing argument at the end", {"--logfile"}, false, "Argument to option 'logfile' missing"},
    {"missing thread count",
     {"--test-threads"},
     false,
     "Argument to option 'test-threads' missing"},
    {"missing skip value", {"--skip"}, false, "Argument to option 'skip' missing"},
    {"missing colour", {"--color"}, false, "Argument to option 'color' missing"},
    {"missing format", {"--format"}, false, "Argument to option 'format' missing"},
    {"missing seed", {"--shuffle-seed"}, false, "Argument to option 'shuffle-seed' missing"},
    {"missing Z value", {"-Z"}, false, "Argument to option 'Z' missing"},
    {"flag given twice", {"--list", "--list"}, false, "Option 'list' given more than once"},
    {"short and long forms are one option",
     {"-q", "--quiet"},
     false,
     "Option 'quiet' given more than once"},
    {"valued option given twice",
     {"--color=never", "--color", "always"},
     false,
     "Option 'color' given more than once"},
    {"flag with a value", {"--list=yes"}, false, "Option 'list' does not take an argument"},
    {"flag with an empty value", {"--exact="}, false, "Option 'exact' does not take an argument"},
    {"syntax comes before help", {"--help", "--nope"}, false, "Unrecognized option: 'nope'"},
    {"first syntax error wins",
     {"--list", "--list", "--nope"},
     false,
     "Option 'list' given more than once"},
    {"not UTF-8",
     {"good",
      "ba\xFF"
      "d"},
     false,
     "argument 2 is not valid UTF-8: 'ba\xEF\xBF\xBD"
     "d'"},
    {"UTF-8 is checked before syntax",
     {"--nope", "\xC0"},
     false,
     "argument 2 is not valid UTF-8: '\xEF\xBF\xBD'"},
    {"control characters stay visible", {"--co\nlor"}, false, "Unrecognized option: 'co\\nlor'"},
    {"escape sequences are not played",
     {"--color", "\x1b[31mred\t"},
     false,
     "argument for --color must be auto, always, or never (was \\x1b[31mred\\t)"},
    {"no raw bytes in the UTF-8 refusal",
     {"\xFF\r\x7F"},
     false,
     "argument 1 is not valid UTF-8: '\xEF\xBF\xBD\\r\\x7f'"},
    // The development channel.
    {"Z off the development channel",
     {"-Z", "unstable-options"},
     false,
     "the option `Z` is accepted only on the development channel (set TESTRUN_UNSTABLE=1 to switch "
     "to it)"},
    {"Z comes before the other checks",
     {"--ignored", "--include-ignored", "-Zunstable-options"},
     false,
     "the option `Z` is accepted only on the development channel (set TESTRUN_UNSTABLE=1 to switch "
     "to it)"},
    {"unknown Z value", {"-Z", "stable"}, true, "Unrecognized option to `Z`"},
    {"development flag without Z",
     {"--shuffle"},
     true,
     "the option \"--shuffle\" is accepted only on the development channel, with -Z "
     "unstable-options"},
    {"development flags in their fixed order",
     {"--shuffle-seed", "1", "--fail-fast", "--force-run-in-process"},
     false,
     "the option \"--force-run-in-process\" is accepted only on the development channel, with -Z "
     "unstable-options"},
    {"exclude-should-panic before fail-fast",
     {"--fail-fast", "--exclude-should-panic"},
     false,
     "the option \"--exclude-should-panic\" is accepted only on the development channel, with -Z "
     "unstable-options"},
    {"report-time before ensure-time",
     {"--ensure-time", "--report-time"},
     false,
     "the option \"--report-time\" is accepted only on the development channel, with -Z "
     "unstable-options"},
    {"seed alone",
     {"--shuffle-seed=7"},
     false,
     "the option \"--shuffle-seed\" is accepted only on the development channel, with -Z "
     "unstable-options"},
    {"development flag before the ignored pair",
     {"--ignored", "--include-ignored", "--shuffle"},
     false,
     "the option \"--shuffle\" is accepted only on the development channel, with -Z "
     "unstable-options"},
    // The values.
    {"ignored pair",
     {"--ignored", "--include-ignored", "--test-threads", "0"},
     false,
     "the options --include-ignored and --ignored are mutually exclusive"},
    {"zero threads",
     {"--test-threads", "0", "--color", "sometimes"},
     false,
     "argument for --test-threads must not be 0"},
    {"letters for threads",
     {"--test-threads", "x"},
     false,
     "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
    {"negative threads",
     {"--test-threads=-1"},
     false,
     "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
    {"empty thread count",
     {"--test-threads="},
     false,
     "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty "
     "string)"},
    {"huge thread count",
     {"--test-threads", "18446744073709551616"},
     false,
     "argument for --test-threads must be a number > 0 (error: number too large to fit in target "
     "type)"},
    {"bad colour",
     {"--color", "sometimes", "--format", "xml"},
     false,
     "argument for --color must be auto, always, or never (was sometimes)"},
    {"json off the development channel",
     {"--format", "json"},
     false,
     "the format \"json\" is accepted only on the development channel, with -Z unstable-options"},
    {"junit without Z",
     {"--format=junit"},
     true,
     "the format \"junit\" is accepted only on the development channel, with -Z unstable-options"},
    {"unknown format",
     {"--format", "xml"},
     false,
     "argument for --format must be pretty, terse, json or junit (was xml)"},
    {"report-time with terse",
     {"-Zunstable-options", "--report-time", "-q", "--shuffle-seed", "x"},
     true,
     "the option --report-time is not available with --format=terse"},
    {"seed that is not a number",
     {"-Zunstable-options", "--shuffle-seed", "-1"},
     true,
     "argument for --shuffle-seed must be a whole number (error: invalid digit found in string)"},
};

// The expectation does not stop the loop, so one run reports each row that differs, labelled by
// its title.
TEST(ReadOptions, RefusesWithTheFirstErrorInItsFixedOrder) {
  for (const RefusalCase& row : refusal_cases) {
    EXPECT_EQ(describe(read(row.args, row.development_channel)),
              "refused: " + std::string(row.message))
        << row.title;
  }
}

// All seven development options given in reverse order, then with the first of the
// fixed order left out, and so on: the refusal always names the earliest one left,
// so any two checks swapped in the code name the wrong option.
TEST(ReadOptions, SeveralDevelopmentOptionsNameTheFirstInTheFixedOrder) {
  // The sequence of this list is itself the expected order of the checks. The seed carries its "1"
  // because a bare `--shuffle-seed` would be refused earlier, as a missing argument, and the
  // development check would not be reached.
  const std::vector<std::vector<std::string_view>> in_order{
      {"--force-run-in-process"}, {"--exclude-should-panic"}, {"--fail-fast"},
      {"--report-time"},          {"--ensure-time"},          {"--shuffle"},
      {"--shuffle-seed", "1"},
  };
  // Step `first` leaves out the options before it and expects the one at `first` to be named. With
  // first = 5 the line is `--shuffle-seed 1 --shuffle`, and the refusal must name `--shuffle`
  // although the seed was written earlier.
  for (std::size_t first = 0; first < in_order.size(); ++first) {
    std::vector<std::string_view> args;
    // The index is compared before it is lowered, so the body sees size - 1 down to `first`. With
    // seven entries and first = 5 it sees 6, then 5. This also ends properly at first = 0, where a
    // plain `i >= first` on an unsigned index would always hold.
    for (std::size_t i = in_order.size(); i-- > first;)
      args.insert(args.end(), in_order[i].begin(), in_order[i].end());
    // Being on the development channel does not unlock these options by itself: without `-Z
    // unstable-options` the refusal is the same on both.
    for (const bool development_channel : {false, true}) {
      EXPECT_EQ(describe(read(args, development_channel)),
                "refused: the option \"" + std::string(in_order[first].front()) +
                    "\" is accepted only on the development channel, with -Z unstable-options")
          << in_order[first].front();
    }
  }
}

// The options that need `-Z unstable-options` are those the README lists, each marked so
// in the option table; a mark set or missed there shows here.
TEST(ReadOptions, ExactlyTheDevelopmentOptionsNeedZ) {
  // Names are written without the leading dashes, as the table stores them in `long_name`.
  const std::set<std::string_view> development{
      "force-run-in-process", "exclude-should-panic", "fail-fast",
      "report-time",          "ensure-time",          "shuffle",
      "shuffle-seed"};
  // Walks the table itself, so a newly added option is tested without a new row here. If it needs
  // `-Z`, its name must also join the set above.
  for (const testrun::OptionSpec& entry : testrun::option_table()) {
    if (entry.long_name.empty()) continue;  // -Z, the switch itself
    // Kept in a named variable because `args` holds a view of it; a temporary string would be gone
    // before `read` is called.
    const std::string word = "--" + std::string(entry.long_name);
    std::vector<std::string_view> args{word};
    // Gets an option with an argument past the syntax check. The "1" need not be a good value:
    // `--color 1` is refused with a different message, which does not count as the refusal looked
    // for.
    if (entry.takes_argument()) args.push_back("1");
    const std::string refusal = "refused: the option \"" + word +
                                "\" is accepted only on the development channel, with -Z "
                                "unstable-options";
    // Compares two truths, so it fails both ways: when a listed option is let through without
    // `-Z`, and when an unlisted one is refused for lack of it. For `list` both sides are false,
    // for `shuffle` both are true.
    EXPECT_EQ(describe(read(args, true)) == refusal, development.contains(entry.long_name)) << word;
    // Goes in at the front so that an option and its "1" stay next to each other.
    args.insert(args.begin(), "-Zunstable-options");
    // Asks just that this one refusal is gone. Other outcomes are fine, such as help for `--help`
    // or a bad-value refusal for `--color 1`.
    EXPECT_NE(describe(read(args, true)), refusal) << word;
  }
}

// The lines mix a help request with errors that would otherwise be refused: a zero thread count,
// `-Z` off the development channel, the ignored pair. Help must win over all of these, while the
// refusal table shows that a syntax error wins over help.
TEST(ReadOptions, HelpComesRightAfterTheSyntax) {
  const std::vector<std::vector<std::string_view>> help_lines = {
      {"-h"},
      {"--help"},
      {"--help", "--test-threads", "0"},
      {"--shuffle", "-h"},
      {"-Z", "unstable-options", "-h"},
      {"--ignored", "--include-ignored", "--help", "--color", "sometimes", "--format", "json"},
      {"-qh"},
  };
  for (const auto& args : help_lines) {
    EXPECT_EQ(describe(read(args)), "help") << args.front();
  }
  // After "--" it is only a filter.
  EXPECT_EQ(describe(read({"--", "--help"})), "options");
}

// Unwraps an accepted line for the tests below. A refusal is recorded as a failure with its
// message, and default options are returned so the caller carries on without a null dereference;
// its later expectations may then fail as a consequence. The result is a copy, so a temporary
// outcome may be passed in.
testrun::Options accepted(const ReadOutcome& outcome) {
  const auto* options = std::get_if<testrun::Options>(&outcome);
  EXPECT_NE(options, nullptr) << describe(outcome);
  return options != nullptr ? *options : testrun::Options{};
}

TEST(ReadOptions, SortsWordsIntoFiltersAndOptions) {
  // `--logfile` consumes `--list`, and `--` ends the options, so `--exact` and `-q` after it are
  // plain words. A lone `-` is a filter too.
  const ReadOutcome outcome = read({"alpha", "-", "--skip", "beta", "--skip=gamma", "--logfile",
                                    "--list", "--", "--exact", "-q"});
  const testrun::Options options = accepted(outcome);
  // Filters keep the order of the command line, and the `--` separator is not one of them.
  EXPECT_EQ(options.filters, (std::vector<std::string>{"alpha", "-", "--exact", "-q"}));
  // `--skip` may be repeated, in either spelling, and adds up, unlike `--color`, whose second use
  // is refused.
  EXPECT_EQ(options.skip, (std::vector<std::string>{"beta", "gamma"}));
  // An option that needs an argument takes the next word, whatever it looks like.
  EXPECT_EQ(options.logfile, "--list");
  EXPECT_FALSE(options.list);
  EXPECT_FALSE(options.exact);
  // The `-q` behind `--` was taken as a filter, so it must not have switched the format to terse.
  EXPECT_EQ(options.format, testrun::OutputFormat::Pretty);
}

TEST(ReadOptions, ReadsValuesAndFlags) {
  // The "+8" also covers the leading plus sign that the number reader allows.
  const testrun::Options options =
      accepted(read({"--test-threads", "+8", "--color=never", "--exact", "--show-output",
                     "--nocapture", "--include-ignored", "--list", "--bench", "--test"}));
  EXPECT_EQ(options.test_threads, 8U);
  EXPECT_EQ(options.color, testrun::ColorChoice::Never);
  EXPECT_TRUE(options.exact);
  EXPECT_TRUE(options.show_output);
  // Set here by `--nocapture`; the spelling `--no-capture`, tried below, fills the same field.
  EXPECT_TRUE(options.no_capture);
  EXPECT_TRUE(options.include_ignored);
  EXPECT_TRUE(options.list);
  EXPECT_TRUE(options.bench);
  EXPECT_TRUE(options.test);
  EXPECT_TRUE(accepted(read({"--no-capture"})).no_capture);
  EXPECT_FALSE(accepted(read({})).no_capture);
  // Both spellings at once are two different options.
  EXPECT_TRUE(accepted(read({"--no-capture", "--nocapture"})).no_capture);
}

TEST(ReadOptions, QuietSelectsTerseUnlessAFormatIsGiven) {
  EXPECT_EQ(accepted(read({"-q"})).format, testrun::OutputFormat::Terse);
  EXPECT_EQ(accepted(read({"--quiet"})).format, testrun::OutputFormat::Terse);
  // `-q` supplies a format just when none is named, so an explicit `pretty` is kept although it
  // equals the default.
  EXPECT_EQ(accepted(read({"-q", "--format", "pretty"})).format, testrun::OutputFormat::Pretty);
  EXPECT_EQ(accepted(read({"--format=terse"})).format, testrun::OutputFormat::Terse);
}

TEST(ReadOptions, DevelopmentChannelAcceptsItsOptionsWithZ) {
  // Needs both the `true` for the channel and the `-Z` word; without either one the line is
  // refused. `--report-time` passes here because the format is json, whereas with terse it is
  // refused.
  const testrun::Options options = accepted(read(
      {"-Zunstable-options", "--shuffle", "--shuffle-seed", "42", "--fail-fast", "--report-time",
       "--ensure-time", "--force-run-in-process", "--exclude-should-panic", "--format", "json"},
      true));
  EXPECT_TRUE(options.unstable_options);
  EXPECT_TRUE(options.shuffle);
  // Comparing with an optional makes an absent seed fail the expectation instead of being
  // dereferenced.
  EXPECT_EQ(options.shuffle_seed, std::optional<std::uint64_t>(42));
  EXPECT_TRUE(options.fail_fast);
  EXPECT_TRUE(options.report_time);
  EXPECT_TRUE(options.ensure_time);
  EXPECT_TRUE(options.force_run_in_process);
  EXPECT_TRUE(options.exclude_should_panic);
  EXPECT_EQ(options.format, testrun::OutputFormat::Json);
  // Covers `-Z` with its value as a separate word, and an explicit development format winning over
  // `-q`.
  EXPECT_EQ(accepted(read({"-q", "-Z", "unstable-options", "--format", "junit"}, true)).format,
            testrun::OutputFormat::Junit);
}

TEST(ReadOptions, ManyFiltersAreRead) {
  // Owns the characters that `args` views, so it must outlive `args` and must not be changed after
  // the views are made.
  std::vector<std::string> words(100000, "filter");
  const std::vector<std::string_view> args(words.begin(), words.end());
  // A reader that recursed once per word could run out of stack on a line this long.
  EXPECT_EQ(accepted(read(args)).filters.size(), 100000U);
}

TEST(ReadUnsigned, ReadsDecimalNumbersAndNamesTheReason) {
  struct Row {
    std::string_view text;
    // Holds either the number or the reason for refusing it. Variants are equal just when they
    // hold the same alternative with the same value, so a number cannot match an error by chance.
    std::variant<std::uint64_t, testrun::NumberError> want;
  };
  // 18446744073709551615 is the largest 64-bit unsigned value, and one more must give TooLarge
  // instead of wrapping to 0. Leading zeros do not mean octal, a single plus is allowed, and a
  // plus with no digits is InvalidDigit, not Empty.
  const Row rows[] = {
      {"0", std::uint64_t{0}},
      {"7", std::uint64_t{7}},
      {"+7", std::uint64_t{7}},
      {"007", std::uint64_t{7}},
      {"18446744073709551615", std::uint64_t{18446744073709551615U}},
      {"18446744073709551616", testrun::NumberError::TooLarge},
      {"99999999999999999999", testrun::NumberError::TooLarge},
      {"", testrun::NumberError::Empty},
      {"+", testrun::NumberError::InvalidDigit},
      {"-1", testrun::NumberError::InvalidDigit},
      {"++1", testrun::NumberError::InvalidDigit},
      {" 1", testrun::NumberError::InvalidDigit},
      {"1x", testrun::NumberError::InvalidDigit},
      {"1.0", testrun::NumberError::InvalidDigit},
  };
  for (const Row& row : rows) {
    // The quotes make the empty text and the leading blank visible in a failure message.
    EXPECT_EQ(testrun::read_unsigned(row.text), row.want) << "'" << row.text << "'";
  }
}

TEST(Utf8, ReplacesEachIllFormedSubsequenceOnce) {
  struct Row {
    std::string_view bytes;
    bool valid;
    // Valid input comes back unchanged. Otherwise a start of a sequence that could still have been
    // completed gets one U+FFFD, written EF BF BD, while bytes that cannot belong together get one
    // each. So E2 82 gives one, but ED A0 80 gives three, since A0 may not follow ED.
    std::string_view decoded;
  };
  // The literal after `\xFF` is split because a hex escape takes in all the hex digits that
  // follow: `\xFFb` would be read as one escape. `\x82x` needs no split, as x is not a hex digit.
  const Row rows[] = {
      {"plain", true, "plain"},
      {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
      {"\xF0\x9F\x90\xA6", true, "\xF0\x9F\x90\xA6"},
      {"a\xFF"
       "b",
       false,
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong lead, then a lone continuation
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xE2\x82", false, "\xEF\xBF\xBD"},  // truncated: one replacement
      {"\xE2\x82x", false, "\xEF\xBF\xBDx"},
      {"\xF4\x90\x80\x80", false,
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
  };
  // Each row goes through both functions, so the validity check and the repair are held to the
  // same idea of what is well formed.
  for (const Row& row : rows) {
    EXPECT_EQ(text::is_valid_utf8(row.bytes), row.valid) << row.bytes;
    EXPECT_EQ(text::repair_utf8(row.bytes), row.decoded) << row.bytes;
  }
}

}  // namespace

// Every reading rule of the engine as one table: an argument vector against either
// the results it yields (written out level by level) or the kind of error it yields.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "argparse/parser.hpp"
#include "test_grammar.hpp"

namespace argparse = corvane::argparse;

namespace {

using argparse::Arg;
using argparse::Command;
using argparse::ParseErrorKind;
using argparse::ParseResults;
using argparse::ValueType;

// The branches must be if constexpr, as std::to_string does not compile for a string. Strings come
// out without quotes, so an empty one shows as "[]" and stays distinct from "-", which means no
// value. Bool has its own branch because std::to_string would print 1 or 0.
template <class T>
std::string show(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return v;
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else {
    return std::to_string(v);
  }
}

// Takes the values of one identifier and writes them as a list: b then a gives "[b,a]". T has to
// be the type the identifier was declared with, or remove_many stops the process.
template <class T>
std::string take_all(ParseResults& results, std::string_view id) {
  // Single values go through remove_many too, so that one format serves both kinds and an
  // unexpected second value would show in the text.
  const auto values = results.remove_many<T>(id);
  if (!values) return "-";
  std::string out = "[";
  for (std::size_t i = 0; i < values->size(); ++i) out += (i ? "," : "") + show((*values)[i]);
  return out + "]";
}

// Writes results out as "level id=[values] ... > sublevel ...", taking every declared
// identifier with its declared type; "-" marks an identifier that holds nothing.
std::string describe(const Command& root, ParseResults results) {
  std::string out;
  // command and level walk down the tree together. If one advanced without the other, identifiers
  // of one command would be taken from the results of another, which stops the process when they
  // are not declared there.
  const Command* command = &root;
  ParseResults level = std::move(results);
  // One pass handles one level: first its arguments, then the step into its subcommand. For "crate
  // open 7" the root adds nothing, as it has no arguments; the next pass adds " dry_run=[false]"
  // after "crate", and the last adds " id=[7] limit=-" after " > open". The loop ends at the level
  // without a subcommand.
  while (true) {
    for (const Arg& arg : command->args) {
      out += ' ';
      out += arg.id;
      out += '=';
      // The type is known at run time but take_all needs it at compile time, so the switch picks
      // the instantiation. A new ValueType needs a case here, or its identifiers would print with
      // nothing after the equals sign.
      switch (arg.type) {
        case ValueType::Text:
          out += take_all<std::string>(level, arg.id);
          break;
        case ValueType::Bool:
          out += take_all<bool>(level, arg.id);
          break;
        case ValueType::U64:
          out += take_all<std::uint64_t>(level, arg.id);
          break;
        case ValueType::U32:
          out += take_all<std::uint32_t>(level, arg.id);
          break;
      }
    }
    auto sub = level.remove_subcommand();
    if (!sub) break;
    const Command* next = nullptr;
    for (const Command& c : command->subcommands()) {
      // Matches primary names and not aliases, so results recorded under "put" instead of "store"
      // would find no command here.
      if (c.name == sub->first) next = &c;
    }
    // Returning text instead of following a null pointer turns an unknown name into an ordinary
    // mismatch in the calling test.
    if (next == nullptr) return out + " > unknown level '" + sub->first + "'";
    // The separator is left out while nothing has been written, so the text starts with "store"
    // and not with " > store".
    out += (out.empty() ? "" : " > ") + sub->first;
    command = next;
    level = std::move(sub->second);
  }
  return out;
}

using Expect = std::variant<std::string_view, ParseErrorKind>;

// One row of the table. The views point at string literals, which live as long as the program, so
// rows can be copied into an argument vector freely.
struct Case {
  std::string_view name;
  std::vector<std::string_view> words;  // after the program name
  // Text means the parse must succeed and describe() must return exactly this; a kind means it
  // must fail with that kind.
  Expect want;
};

// What "store box" yields: shelf, fragile and weight hold values without being given, while label
// and count have no default and show "-". The primary name and its alias share this text, which
// shows that the alias gives the same results under the name "store".
constexpr std::string_view store_box_defaults =
    "store name=[box] shelf=[main] fragile=[false] weight=[1] label=- count=-";

// Expected text lists the arguments of a level in the order the grammar declares them, so adding
// or moving one in store_args changes each successful store row. Numeric rows sit on the limits:
// 18446744073709551615 is 2^64 - 1 and fits U64, while one more is InvalidValue. In the UTF-8 rows
// a hex escape takes in all hex digits that follow it, so split the literal if the next character
// is a digit or a letter from a to f.
const std::vector<Case> cases = {
    // Selecting a command.
    {"only_program_is_help_on_empty", {}, ParseErrorKind::HelpOnEmpty},
    {"primary_name", {"store", "box"}, store_box_defaults},
    {"hidden_alias_is_recorded_under_primary_name", {"put", "box"}, store_box_defaults},
    {"names_are_case_sensitive", {"Store", "box"}, ParseErrorKind::UnrecognizedSubcommand},
    {"no_prefix_of_a_name", {"sto", "box"}, ParseErrorKind::UnrecognizedSubcommand},
    {"empty_word_is_no_name", {""}, ParseErrorKind::UnrecognizedSubcommand},
    {"invalid_utf8_word_as_name", {"st\xff"}, ParseErrorKind::UnrecognizedSubcommand},
    {"hidden_command_parses", {"ghost"}, "ghost"},
    {"no_version_flag", {"--version"}, ParseErrorKind::UnknownArgument},
    {"unknown_short_at_top", {"-V"}, ParseErrorKind::UnknownArgument},
    {"words_after_double_dash_are_not_names",
     {"--", "store"},
     ParseErrorKind::UnexpectedPositional},
    {"nested_subcommand", {"crate", "open", "7"}, "crate dry_run=[false] > open id=[7] limit=-"},
    {"help_on_empty_before_subcommand_required", {"crate"}, ParseErrorKind::HelpOnEmpty},
    {"double_dash_alone_is_still_empty", {"crate", "--"}, ParseErrorKind::HelpOnEmpty},
    {"own_flag_given_then_subcommand_required",
     {"crate", "--dry-run"},
     ParseErrorKind::NoSubcommand},
    {"parent_names_are_not_subcommands",
     {"crate", "store"},
     ParseErrorKind::UnrecognizedSubcommand},
    {"parent_flag_before_subcommand",
     {"crate", "--dry-run", "seal", "--all"},
     "crate dry_run=[true] > seal id=- all=[true]"},

    // The built-in help flag and help subcommand.
    {"short_help", {"-h"}, ParseErrorKind::HelpRequested},
    {"long_help", {"--help"}, ParseErrorKind::HelpRequested},
    {"help_subcommand", {"help"}, ParseErrorKind::HelpRequested},
    {"help_of_nested_subcommand", {"help", "crate", "open"}, ParseErrorKind::HelpRequested},
    {"help_of_unknown_subcommand", {"help", "nope"}, ParseErrorKind::UnrecognizedSubcommand},
    {"help_wins_over_missing_argument", {"store", "-h"}, ParseErrorKind::HelpRequested},
    {"help_flag_takes_no_value", {"--help=yes"}, ParseErrorKind::UnexpectedValue},
    {"short_flags_are_not_bundled", {"store", "box", "-hl"}, ParseErrorKind::UnknownArgument},
    {"help_is_a_value_where_there_are_no_subcommands",
     {"store", "help"},
     "store name=[help] shelf=[main] fragile=[false] weight=[1] label=- count=-"},

    // Long options and flags.
    {"option_value_in_next_word",
     {"store", "box", "--label", "red"},
     "store name=[box] shelf=[main] fragile=[false] weight=[1] label=[red] count=-"},
    {"option_value_after_equals",
     {"store", "box", "--label=a=b"},
     "store name=[box] shelf=[main] fragile=[false] weight=[1] label=[a=b] count=-"},
    {"empty_value_after_equals",
     {"store", "box", "--label="},
     "store name=[box] shelf=[main] fragile=[false] weight=[1] label=[] count=-"},
    {"hyphen_value_only_after_equals",
     {"store", "box", "--label=--x"},
     "store name=[box] shelf=[main] fragile=[false] weight=[1] label=[--x] count=-"},
    {"lone_hyphen_is_taken_as_value",
     {"store", "box", "--label", "-"},
     "store name=[box] shelf=[main] fragile=[false] weight=[1] label=[-] count=-"},
    {"hyphen_word_not_taken_as_value",
     {"store", "box", "--label", "--fragile"},
     ParseErrorKind::MissingValue},
    {"negative_number_not_taken_as_value",
     {"store", "box", "--label", "-5"},
     ParseErrorKind::MissingValue},
    {"option_at_end_without_value", {"store", "box", "--label"}, ParseErrorKind::MissingValue},
    {"unknown_long_option", {"store", "box", "--colour", "red"}, ParseErrorKind::UnknownArgument},
    {"long_names_are_whole_words", {"store", "box", "--frag"}, ParseErrorKind::UnknownArgument},
    // An empty long name must not match a positional, whose long name is empty too.
    {"empty_long_name", {"store", "--=box"}, ParseErrorKind::UnknownArgument},
    {"empty_long_name_after_values", {"store", "box", "--=main"}, ParseErrorKind::UnknownArgument},
    {"flag_with_value", {"store", "box", "--fragile=yes"}, ParseErrorKind::UnexpectedValue},
    {"flag_twice", {"store", "box", "--fragile", "--fragile"}, ParseErrorKind::DuplicateArgument},
    {"option_twice",
     {"store", "box", "--weight", "1", "--weight=2"},
     ParseErrorKind::DuplicateArgument},
    {"short_and_long_are_one_option",
     {"store", "box", "-l", "a", "--label", "b"},
     ParseErrorKind::DuplicateArgument},

    // The short option.
    {"short_value_in_next_word",
     {"store", "box", "-l", "red"},
     "store name=[box] shelf=[main] fragile=[false] weight=[1] label=[red] count=-"},
    {"short_value_joined",
     {"store", "box", "-lred"},
     "store name=[box] shelf=[main] fragile=[false] weight=[1] label=[red] count=-"},
    {"short_value_after_equals",
     {"store", "box", "-l=red"},
     "store name=[box] shelf=[main] fragile=[false] weight=[1] label=[red] count=-"},
    {"short_at_end_without_value", {"store", "box", "-l"}, ParseErrorKind::MissingValue},
    {"short_followed_by_hyphen_word", {"store", "box", "-l", "-x"}, ParseErrorKind::MissingValue},
    {"negative_number_is_an_unknown_short", {"store", "-5"}, ParseErrorKind::UnknownArgument},

    // Positionals, "--" and the lone "-".
    {"second_positional",
     {"store", "box", "top"},
     "store name=[box] shelf=[top] fragile=[false] weight=[1] label=- count=-"},
    {"extra_positional", {"store", "box", "top", "more"}, ParseErrorKind::UnexpectedPositional},
    {"options_anywhere",
     {"store", "--fragile", "box", "-l", "x", "top", "--weight", "9"},
     "store name=[box] shelf=[top] fragile=[true] weight=[9] label=[x] count=-"},
    {"double_dash_ends_options",
     {"store", "--", "--fragile", "-5"},
     "store name=[--fragile] shelf=[-5] fragile=[false] weight=[1] label=- count=-"},
    {"options_still_read_before_double_dash",
     {"store", "--fragile", "--", "-"},
     "store name=[-] shelf=[main] fragile=[true] weight=[1] label=- count=-"},
    {"lone_hyphen_is_positional",
     {"store", "-"},
     "store name=[-] shelf=[main] fragile=[false] weight=[1] label=- count=-"},
    {"empty_word_is_a_value",
     {"store", ""},
     "store name=[] shelf=[main] fragile=[false] weight=[1] label=- count=-"},
    {"missing_required_positional", {"store"}, ParseErrorKind::MissingArgument},
    {"missing_required_nested", {"crate", "open", "--limit", "3"}, ParseErrorKind::MissingArgument},
    {"optional_positional_absent",
     {"crate", "seal"},
     "crate dry_run=[false] > seal id=- all=[false]"},

    // Numbers.
    {"u64_plus_sign",
     {"store", "box", "--weight", "+30"},
     "store name=[box] shelf=[main] fragile=[false] weight=[30] label=- count=-"},
    {"u64_maximum",
     {"store", "box", "--weight=18446744073709551615"},
     "store name=[box] shelf=[main] fragile=[false] weight=[18446744073709551615] label=- count=-"},
    {"u64_overflow",
     {"store", "box", "--weight=18446744073709551616"},
     ParseErrorKind::InvalidValue},
    {"u64_letters", {"store", "box", "--weight", "abc"}, ParseErrorKind::InvalidValue},
    {"u64_empty_after_equals", {"store", "box", "--weight="}, ParseErrorKind::InvalidValue},
    {"u64_empty_word", {"store", "box", "--weight", ""}, ParseErrorKind::InvalidValue},
    {"u64_negative_after_equals", {"store", "box", "--weight=-1"}, ParseErrorKind::InvalidValue},
    {"u64_sign_alone", {"store", "box", "--weight=+"}, ParseErrorKind::InvalidValue},
    {"u64_two_signs", {"store", "box", "--weight=++1"}, ParseErrorKind::InvalidValue},
    {"u64_space", {"store", "box", "--weight= 1"}, ParseErrorKind::InvalidValue},
    {"u32_maximum",
     {"store", "box", "--count", "4294967295"},
     "store name=[box] shelf=[main] fragile=[false] weight=[1] label=- count=[4294967295]"},
    {"u32_above_range", {"store", "box", "--count", "4294967296"}, ParseErrorKind::InvalidValue},
    {"u32_below_range", {"store", "box", "--count=-1"}, ParseErrorKind::InvalidValue},
    {"u32_read_as_signed_minus_zero",
     {"store", "box", "--count=-0"},
     "store name=[box] shelf=[main] fragile=[false] weight=[1] label=- count=[0]"},
    {"u32_plus_sign",
     {"store", "box", "--count", "+7"},
     "store name=[box] shelf=[main] fragile=[false] weight=[1] label=- count=[7]"},
    {"u32_signed_overflow",
     {"store", "box", "--count", "99999999999999999999"},
     ParseErrorKind::InvalidValue},

    // Text must be UTF-8.
    {"utf8_text_kept",
     {"store", "caf\xc3\xa9"},
     "store name=[caf\xc3\xa9] shelf=[main] fragile=[false] weight=[1] label=- count=-"},
    {"utf8_longest_of_each_length_kept",
     {"store", "\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf"},
     "store name=[\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf] shelf=[main] fragile=[false] weight=[1] "
     "label=- count=-"},
    {"invalid_byte", {"store", "\xff"}, ParseErrorKind::InvalidUtf8},
    {"overlong_three_bytes_highest", {"store", "\xe0\x9f\xbf"}, ParseErrorKind::InvalidUtf8},
    {"second_byte_past_continuations", {"store", "\xdf\xc0"}, ParseErrorKind::InvalidUtf8},
    {"overlong_encoding", {"store", "box", "--label", "\xc0\x80"}, ParseErrorKind::InvalidUtf8},
    {"surrogate", {"store", "box", "-l\xed\xa0\x80"}, ParseErrorKind::InvalidUtf8},
    {"truncated_sequence", {"store", "box", "\xe2\x82"}, ParseErrorKind::InvalidUtf8},
    {"above_unicode_range", {"store", "\xf4\x90\x80\x80"}, ParseErrorKind::InvalidUtf8},

    // A list positional.
    {"list_values_in_order", {"notes", "me", "b", "a"}, "notes owner=[me] text=[b,a]"},
    {"list_absent_holds_nothing", {"notes", "me"}, "notes owner=[me] text=-"},
    {"list_swallows_everything_after_first_value",
     {"notes", "me", "a", "--all", "-h", "--", "--help", "-", "help"},
     "notes owner=[me] text=[a,--all,-h,--,--help,-,help]"},
    {"list_first_value_read_by_ordinary_rules",
     {"notes", "me", "--all"},
     ParseErrorKind::UnknownArgument},
    {"list_help_before_first_value", {"notes", "me", "-h", "a"}, ParseErrorKind::HelpRequested},
    {"list_first_value_after_double_dash",
     {"notes", "me", "--", "--all", "x"},
     "notes owner=[me] text=[--all,x]"},
    {"list_swallowed_word_must_be_utf8", {"notes", "me", "a", "\xff"}, ParseErrorKind::InvalidUtf8},

    // An exclusive, required group.
    {"group_one_member", {"pick", "--left"}, "pick left=[true] right=[false]"},
    {"group_two_members_conflict", {"pick", "--left", "--right"}, ParseErrorKind::ArgumentConflict},
    {"group_none_given", {"pick"}, ParseErrorKind::MissingArgument},
};

// The rows share one test, and their checks are non-fatal, so a failing row is reported and the
// loop goes on to the next.
TEST(ParseTable, EveryCase) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The parser expects the program name first, so a row with no words still passes one argument.
    std::vector<std::string_view> args{"depot"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    auto result = argparse::parse(depot::root, args);

    // get_if returns null when the row holds text, which sends it to the else branch.
    if (const auto* kind = std::get_if<ParseErrorKind>(&c.want)) {
      // The side has to be checked before it is read: error() on a value throws BadResultAccess,
      // which would end the test and leave the later rows unrun.
      if (result.has_value()) {
        // Printing what was parsed shows at once which word was read differently than the row
        // expects.
        ADD_FAILURE() << c.name << ": expected " << argparse::to_string(*kind) << ", parsed to "
                      << describe(depot::root, std::move(result).value());
        continue;
      }
      // Compared as names so that a failure prints the two kinds in words.
      EXPECT_EQ(argparse::to_string(result.error().kind()), argparse::to_string(*kind))
          << c.name << ": " << result.error().message();
      // Holds for the help kinds as well: they travel as errors, and their rendered text must not
      // be empty either.
      EXPECT_FALSE(result.error().rendered().empty()) << c.name;
    } else {
      // The mirror of the check above: value() on an error would throw, so the error is reported
      // here and the row is left.
      if (!result.has_value()) {
        ADD_FAILURE() << c.name << ": expected results, got "
                      << argparse::to_string(result.error().kind()) << ": "
                      << result.error().message();
        continue;
      }
      // describe() empties the results it is given, so they are moved in and result is not used
      // again. std::get cannot pick the wrong alternative here, since get_if has already ruled out
      // the kind.
      EXPECT_EQ(describe(depot::root, std::move(result).value()),
                std::get<std::string_view>(c.want))
          << c.name;
    }
  }
}

}  // namespace

// Argument vectors against the record they parse to (by its diagnostic text) or the kind
// of error they fail with. Every command of both levels appears at least once, so a
// table out of step with the records shows up as a wrong variant name.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/diagnostic_text.hpp"
#include "cli/parse.hpp"

namespace argparse = corvane::argparse;

namespace corvane {
namespace {

using Kind = ParseErrorKind;

// Holds one expected outcome. Whether text is set decides which half counts: with it, the parse
// must succeed and give that text; without it, the parse must fail with kind. The half that does
// not apply is never read by check.
struct Expect {
  // An optional keeps "no text expected" apart from an expected text that happens to be empty. The
  // view does not own its characters, so it has to point at something that outlives the case; the
  // tables use string literals and kPollDefaults, which last for the whole run.
  std::optional<std::string_view> text;  // the record's diagnostic text on success
  // Read only when text is empty. An Expect built with no arguments at all would therefore expect
  // a MissingArgument failure, not a success.
  Kind kind = Kind::MissingArgument;     // otherwise the error kind
};
// The second pair of braces value-initializes kind, giving the enumerator with value zero rather
// than the default member initializer above. That has no effect, because check does not look at
// kind once text is set.
Expect parses_to(std::string_view text) { return {text, {}}; }
// Clearing text is what sends check down its failure branch; the kind alone would not do it.
Expect fails_with(Kind kind) { return {std::nullopt, kind}; }

// One row of a table. The member order matters, since the rows are written as plain brace lists:
// name, then words, then the expected outcome.
struct Case {
  // Streamed into every assertion in check, so it is what tells a failing row from its neighbours.
  // It has no part in the parse, and the same name may occur in different tables.
  std::string_view name;
  // An empty list stands for a bare call of the program, while a list holding one empty string is
  // a call with an empty command word. The first gives HelpOnEmpty and the second
  // UnrecognizedSubcommand.
  std::vector<std::string_view> words;  // after the program name "corvane"
  Expect want;
};

// Runs one row through the real parser. It has to return void because the ASSERT macros leave the
// function with a plain return. Such a return ends only this call, so the loop in the calling test
// goes on with the next row even after a fatal failure here.
void check(const Case& c) {
  // The parser gets the program name as its first element, as in argv, so the vector is never
  // empty. For the row {"setup", "testid"} it becomes {"corvane", "setup", "testid"}.
  std::vector<std::string_view> args{"corvane"};
  args.insert(args.end(), c.words.begin(), c.words.end());
  // The argument vector stays in scope as long as the result, so the words are still there while
  // the record or the error is inspected below.
  const ParseResult<Cli> got = parse_command_line(args);
  if (c.want.text) {
    // The streamed part is evaluated only when the assertion fails, so error() is not called on a
    // successful result. It has to be an ASSERT and not an EXPECT, as the lines after it read
    // value().
    ASSERT_TRUE(got.has_value()) << c.name << ": failed with "
                                 << argparse::to_string(got.error().kind()) << ": "
                                 << got.error().message();
    // A successful parse and a present command are two separate conditions. This one must hold
    // before the next line dereferences command.
    ASSERT_TRUE(got.value().command.has_value()) << c.name << ": no command";
    // Compares the whole text, so the variant name, the field names and their order, the spacing
    // and the quoting all count. An absent optional reads None and a present one Some("from"),
    // which is how a row tells a missing word from a given one.
    EXPECT_EQ(diagnostic_text(*got.value().command), *c.want.text) << c.name;
  } else {
    // The mirror of the success branch: error() is read below, so a result that holds a record
    // must stop here. The failure message shows what was parsed by mistake, and tests command
    // first because it may be empty.
    ASSERT_FALSE(got.has_value()) << c.name << ": parsed to "
                                  << (got->command ? diagnostic_text(*got->command) : "no command");
    // Comparing the names of the kinds instead of the enumerators makes a mismatch print readable
    // words. It relies on to_string giving each kind a text of its own.
    EXPECT_EQ(argparse::to_string(got.error().kind()), argparse::to_string(c.want.kind)) << c.name;
    // Only the presence of a message is required, so rewording it breaks no row. This holds for
    // help too, as the help outcomes also arrive as errors.
    EXPECT_FALSE(got.error().message().empty()) << c.name;
    // The rendered form is held to the same rule separately from the message, since a kind could
    // have one and lack the other.
    EXPECT_FALSE(got.error().rendered().empty()) << c.name;
  }
}

// The adjacent literals join into one string with nothing added between them, so "timeout: "
// followed by "500, " reads "timeout: 500, ". It pins the values used when only the ID is given:
// mode "listen", timeout 500, the flags false and both optionals None. Changing a default in the
// parser means changing this text and the poll rows that spell out the other defaults.
constexpr std::string_view kPollDefaults =
    "Poll { id: \"myid\", mode: \"listen\", setup: false, live: false, psyche: false, timeout: "
    "500, "
    "session_id: None, pulse_interval: None }";

// Command names match exactly: "pol", "polls" and "Setup" are all refused. An unknown word gives
// UnrecognizedSubcommand, while an unknown word with leading hyphens gives UnknownArgument. A
// command word that is not UTF-8 counts as an unknown name, unlike a bad ID after a known command,
// which gives InvalidUtf8. An alias leaves no trace in the record: "deliver" yields Send and "ask"
// yields Ring. HelpOnEmpty is kept apart from HelpRequested, so a caller can tell a bare call from
// an explicit request.
TEST(ParseCases, TopLevel) {
  const Case cases[] = {
      {"nothing after the program is the help outcome", {}, fails_with(Kind::HelpOnEmpty)},
      {"deliver is send",
       {"deliver", "target", "from"},
       parses_to(
           R"(Send { target: "target", from: Some("from"), reply_to: None, deferred: false })")},
      {"ask is ring",
       {"ask", "target", "from"},
       parses_to(R"(Ring { target: "target", from: Some("from") })")},
      {"unknown command", {"foobar"}, fails_with(Kind::UnrecognizedSubcommand)},
      {"names are case-sensitive", {"Setup"}, fails_with(Kind::UnrecognizedSubcommand)},
      {"no prefix of a name", {"pol"}, fails_with(Kind::UnrecognizedSubcommand)},
      {"no name with more", {"polls"}, fails_with(Kind::UnrecognizedSubcommand)},
      {"empty command word", {""}, fails_with(Kind::UnrecognizedSubcommand)},
      {"command word not UTF-8", {"\xff"}, fails_with(Kind::UnrecognizedSubcommand)},
      {"no version flag", {"--version"}, fails_with(Kind::UnknownArgument)},
      {"unknown top-level flag", {"--verbose"}, fails_with(Kind::UnknownArgument)},
      {"help flag", {"--help"}, fails_with(Kind::HelpRequested)},
      {"short help flag", {"-h"}, fails_with(Kind::HelpRequested)},
      {"help subcommand", {"help"}, fails_with(Kind::HelpRequested)},
      {"help of a command", {"help", "poll"}, fails_with(Kind::HelpRequested)},
      {"help of a live subcommand", {"help", "live", "start"}, fails_with(Kind::HelpRequested)},
      {"help flag of a command", {"send", "--help"}, fails_with(Kind::HelpRequested)},
      {"hidden commands parse", {"hook-check"}, parses_to("HookCheck")},
  };
  // Each row is parsed from scratch and shares nothing with the others, so rows may be added,
  // removed or reordered freely. The same goes for the loops of the other tables.
  for (const Case& c : cases) check(c);
}

// Options may stand before, between or after positionals, and a value may follow as the next word
// or after an equals sign. A next word that starts with a hyphen is not taken as a value, so
// "--timeout -1" gives MissingValue, while "--timeout=-1" reaches the number parser and gives
// InvalidValue. A lone "-" is an ordinary word. After "--" everything is positional: "send -- -x
// --deferred" fills target with "-x" and from with "--deferred", and deferred stays false.
TEST(ParseCases, Messaging) {
  // Timeout and pulse interval cover the full unsigned 64-bit range: 18446744073709551615 is 2^64
  // - 1 and is accepted, one more is InvalidValue instead of wrapping to 0. A leading plus is
  // allowed, so "+7" gives 7. An interval of 0 reads Some(0), which must stay distinct from None.
  // A repeated option or flag is DuplicateArgument rather than the last one winning, even when the
  // two are spelled differently, as in "--timeout 1 --timeout=2".
  const Case cases[] = {
      {"setup default mode",
       {"setup", "testid"},
       parses_to(R"(Setup { id: "testid", mode: "listen" })")},
      {"setup mode given",
       {"setup", "testid", "wait"},
       parses_to(R"(Setup { id: "testid", mode: "wait" })")},
      {"setup needs ID", {"setup"}, fails_with(Kind::MissingArgument)},
      {"setup third word", {"setup", "a", "b", "c"}, fails_with(Kind::UnexpectedPositional)},
      {"setup empty ID is a text", {"setup", ""}, parses_to(R"(Setup { id: "", mode: "listen" })")},
      {"setup ID not UTF-8", {"setup", "a\xc3"}, fails_with(Kind::InvalidUtf8)},
      {"poll defaults", {"poll", "myid"}, parses_to(kPollDefaults)},
      {"poll flags",
       {"poll", "myid", "listen", "--setup", "--live", "--psyche"},
       parses_to("Poll { id: \"myid\", mode: \"listen\", setup: true, live: true, psyche: true, "
                 "timeout: 500, "
                 "session_id: None, pulse_interval: None }")},
      {"poll session id",
       {"poll", "myid", "--session-id", "abc-123-uuid"},
       parses_to("Poll { id: \"myid\", mode: \"listen\", setup: false, live: false, psyche: false, "
                 "timeout: 500, "
                 "session_id: Some(\"abc-123-uuid\"), pulse_interval: None }")},
      {"poll option before positional",
       {"poll", "--timeout", "700", "myid"},
       parses_to("Poll { id: \"myid\", mode: \"listen\", setup: false, live: false, psyche: false, "
                 "timeout: 700, "
                 "session_id: None, pulse_interval: None }")},
      {"poll option with =",
       {"poll", "myid", "--timeout=700"},
       parses_to("Poll { id: \"myid\", mode: \"listen\", setup: false, live: false, psyche: false, "
                 "timeout: 700, "
                 "session_id: None, pulse_interval: None }")},
      {"poll plus sign",
       {"poll", "myid", "--timeout", "+7"},
       parses_to("Poll { id: \"myid\", mode: \"listen\", setup: false, live: false, psyche: false, "
                 "timeout: 7, "
                 "session_id: None, pulse_interval: None }")},
      {"poll timeout maximum",
       {"poll", "myid", "--timeout", "18446744073709551615"},
       parses_to("Poll { id: \"myid\", mode: \"listen\", setup: false, live: false, psyche: false, "
                 "timeout: 18446744073709551615, session_id: None, pulse_interval: None }")},
      {"poll timeout one past maximum",
       {"poll", "myid", "--timeout", "18446744073709551616"},
       fails_with(Kind::InvalidValue)},
      {"poll pulse interval zero is present",
       {"poll", "myid", "--pulse-interval", "0"},
       parses_to("Poll { id: \"myid\", mode: \"listen\", setup: false, live: false, psyche: false, "
                 "timeout: 500, "
                 "session_id: None, pulse_interval: Some(0) }")},
      {"poll pulse interval one past maximum",
       {"poll", "myid", "--pulse-interval=18446744073709551616"},
       fails_with(Kind::InvalidValue)},
      {"poll timeout not a number",
       {"poll", "myid", "--timeout", "abc"},
       fails_with(Kind::InvalidValue)},
      {"poll timeout empty", {"poll", "myid", "--timeout="}, fails_with(Kind::InvalidValue)},
      {"poll timeout negative after =",
       {"poll", "myid", "--timeout=-1"},
       fails_with(Kind::InvalidValue)},
      {"poll timeout negative word is no value",
       {"poll", "myid", "--timeout", "-1"},
       fails_with(Kind::MissingValue)},
      {"poll timeout at the end", {"poll", "myid", "--timeout"}, fails_with(Kind::MissingValue)},
      {"poll timeout twice",
       {"poll", "myid", "--timeout", "1", "--timeout=2"},
       fails_with(Kind::DuplicateArgument)},
      {"poll flag twice",
       {"poll", "myid", "--live", "--live"},
       fails_with(Kind::DuplicateArgument)},
      {"poll flag with value", {"poll", "myid", "--setup=true"}, fails_with(Kind::UnexpectedValue)},
      {"poll unknown option", {"poll", "myid", "--mode", "x"}, fails_with(Kind::UnknownArgument)},
      {"poll needs ID", {"poll"}, fails_with(Kind::MissingArgument)},
      {"send two positionals",
       {"send", "target", "from"},
       parses_to(
           R"(Send { target: "target", from: Some("from"), reply_to: None, deferred: false })")},
      {"send target only",
       {"send", "target"},
       parses_to(R"(Send { target: "target", from: None, reply_to: None, deferred: false })")},
      {"send reply-to",
       {"send", "target", "--reply-to", "myid"},
       parses_to(
           R"(Send { target: "target", from: None, reply_to: Some("myid"), deferred: false })")},
      {"send deferred",
       {"send", "target", "from", "--deferred"},
       parses_to(
           R"(Send { target: "target", from: Some("from"), reply_to: None, deferred: true })")},
      {"send has no message argument",
       {"send", "target", "from", "hello"},
       fails_with(Kind::UnexpectedPositional)},
      {"send lone hyphen is a value",
       {"send", "-"},
       parses_to(R"(Send { target: "-", from: None, reply_to: None, deferred: false })")},
      {"send -- ends options",
       {"send", "--", "-x", "--deferred"},
       parses_to(
           R"(Send { target: "-x", from: Some("--deferred"), reply_to: None, deferred: false })")},
      {"send needs TARGET", {"send"}, fails_with(Kind::MissingArgument)},
      {"send --= names no option", {"send", "--=x"}, fails_with(Kind::UnknownArgument)},
      {"send --= after the target", {"send", "target", "--=x"}, fails_with(Kind::UnknownArgument)},
      {"ring target only",
       {"ring", "target"},
       parses_to(R"(Ring { target: "target", from: None })")},
      {"ring has no options", {"ring", "target", "--deferred"}, fails_with(Kind::UnknownArgument)},
      {"reply",
       {"reply", "sender", "myid"},
       parses_to(R"(Reply { sender: "sender", my_id: Some("myid") })")},
      {"reply needs SENDER", {"reply"}, fails_with(Kind::MissingArgument)},
      {"list", {"list"}, parses_to("List { online: false }")},
      {"list online", {"list", "--online"}, parses_to("List { online: true }")},
      {"whoami", {"whoami"}, parses_to("Whoami")},
      {"whoami takes nothing", {"whoami", "x"}, fails_with(Kind::UnexpectedPositional)},
      {"list-working", {"list-working"}, parses_to("ListWorking { self_id: None }")},
      {"list-working with id",
       {"list-working", "me"},
       parses_to(R"(ListWorking { self_id: Some("me") })")},
  };
  for (const Case& c : cases) check(c);
}

// The parser does not make the ID and --all of stop exclude each other or require one of them:
// "stop myid --all" gives both and a bare "stop" gives neither. Code that acts on the record has
// to handle all four combinations.
TEST(ParseCases, SessionAndMaintenance) {
  // In stash, has_psyche is free positional text and not a switch: the word "has_psyche" is stored
  // as Some("has_psyche"), whereas "--has-psyche" is an unknown option. The signoff here also
  // differs from the one under live, which accepts -m. A surplus plain word gives
  // UnexpectedPositional and a surplus option UnknownArgument, even for commands that take
  // nothing.
  const Case cases[] = {
      {"stop id", {"stop", "myid"}, parses_to(R"(Stop { id: Some("myid"), all: false })")},
      {"stop all", {"stop", "--all"}, parses_to("Stop { id: None, all: true }")},
      {"stop nothing", {"stop"}, parses_to("Stop { id: None, all: false }")},
      {"stop both",
       {"stop", "myid", "--all"},
       parses_to(R"(Stop { id: Some("myid"), all: true })")},
      {"stop second word", {"stop", "a", "b"}, fails_with(Kind::UnexpectedPositional)},
      {"stop all with value", {"stop", "--all=yes"}, fails_with(Kind::UnexpectedValue)},
      {"cleanup-session", {"cleanup-session"}, parses_to("CleanupSession { session_id: None }")},
      {"cleanup-session id",
       {"cleanup-session", "sess123"},
       parses_to(R"(CleanupSession { session_id: Some("sess123") })")},
      {"gsd-setup", {"gsd-setup"}, parses_to("GsdSetup")},
      {"gsd-setup takes nothing", {"gsd-setup", "x"}, fails_with(Kind::UnexpectedPositional)},
      {"session-resume", {"session-resume"}, parses_to("SessionResume")},
      {"plugin-session-start", {"plugin-session-start"}, parses_to("PluginSessionStart")},
      {"plugin-session-start takes nothing",
       {"plugin-session-start", "--fix"},
       fails_with(Kind::UnknownArgument)},
      {"reboot id", {"reboot", "myid"}, parses_to(R"(Reboot { id: Some("myid") })")},
      {"reboot nothing", {"reboot"}, parses_to("Reboot { id: None }")},
      {"stash", {"stash", "myid"}, parses_to(R"(Stash { id: "myid", has_psyche: None })")},
      {"stash has_psyche is a text",
       {"stash", "myid", "has_psyche"},
       parses_to(R"(Stash { id: "myid", has_psyche: Some("has_psyche") })")},
      {"stash has no options",
       {"stash", "myid", "--has-psyche"},
       fails_with(Kind::UnknownArgument)},
      {"stash third word", {"stash", "a", "b", "c"}, fails_with(Kind::UnexpectedPositional)},
      {"signoff", {"signoff", "myid"}, parses_to(R"(Signoff { id: "myid", has_psyche: None })")},
      {"signoff needs ID", {"signoff"}, fails_with(Kind::MissingArgument)},
      {"signoff has no -m", {"signoff", "myid", "-m", "x"}, fails_with(Kind::UnknownArgument)},
      {"doctor", {"doctor"}, parses_to("Doctor { fix: false }")},
      {"doctor fix", {"doctor", "--fix"}, parses_to("Doctor { fix: true }")},
      {"doctor fix twice", {"doctor", "--fix", "--fix"}, fails_with(Kind::DuplicateArgument)},
  };
  for (const Case& c : cases) check(c);
}

// The two numbers of _psyche-wrapper have different widths. Period runs to 2^64 - 1, but gen stops
// at 4294967295, which is 2^32 - 1. The value 4294967296 must be refused, since cutting it to 32
// bits would give 0. The value 9223372036854775808 is 2^63, so it would also expose a detour
// through a signed 64-bit type. A gen of "-1" never reaches the number parser: in a positional
// place it is read as a short flag and gives UnknownArgument.
TEST(ParseCases, HooksAndLoops) {
  // The wrapper commands need every word: three words after _psyche-wrapper give MissingArgument,
  // and five give UnexpectedPositional. The spine and touch wrappers have the same fields, so only
  // the variant name in the text shows that a word went to the right one. The words within a row
  // differ from each other, so two swapped fields would change the text.
  const Case cases[] = {
      {"hook-subagent-start", {"hook-subagent-start"}, parses_to("HookSubagentStart")},
      {"hook-subagent-stop", {"hook-subagent-stop"}, parses_to("HookSubagentStop")},
      {"hook-check", {"hook-check"}, parses_to("HookCheck")},
      {"hook-idle", {"hook-idle"}, parses_to("HookIdle")},
      {"hook-prompt", {"hook-prompt"}, parses_to("HookPrompt")},
      {"hook takes nothing", {"hook-idle", "x"}, fails_with(Kind::UnexpectedPositional)},
      {"hook help flag", {"hook-prompt", "-h"}, fails_with(Kind::HelpRequested)},
      {"psyche wrapper",
       {"_psyche-wrapper", "selfid", "600", "3", "sess123"},
       parses_to(
           R"(PsycheWrapper { self_id: "selfid", period: 600, gen: 3, session_name: "sess123" })")},
      {"psyche wrapper bounds",
       {"_psyche-wrapper", "s", "18446744073709551615", "4294967295", "n"},
       parses_to(
           R"(PsycheWrapper { self_id: "s", period: 18446744073709551615, gen: 4294967295, session_name: "n" })")},
      {"psyche wrapper plus signs",
       {"_psyche-wrapper", "s", "+1", "+2", "n"},
       parses_to(R"(PsycheWrapper { self_id: "s", period: 1, gen: 2, session_name: "n" })")},
      {"psyche wrapper missing word",
       {"_psyche-wrapper", "selfid", "600", "3"},
       fails_with(Kind::MissingArgument)},
      {"psyche wrapper extra word",
       {"_psyche-wrapper", "s", "1", "2", "n", "x"},
       fails_with(Kind::UnexpectedPositional)},
      {"gen one past maximum",
       {"_psyche-wrapper", "s", "1", "4294967296", "n"},
       fails_with(Kind::InvalidValue)},
      {"gen beyond signed 64-bit",
       {"_psyche-wrapper", "s", "1", "9223372036854775808", "n"},
       fails_with(Kind::InvalidValue)},
      {"gen not a number",
       {"_psyche-wrapper", "s", "1", "abc", "n"},
       fails_with(Kind::InvalidValue)},
      {"gen negative is a short flag",
       {"_psyche-wrapper", "s", "1", "-1", "n"},
       fails_with(Kind::UnknownArgument)},
      {"period one past maximum",
       {"_psyche-wrapper", "s", "18446744073709551616", "1", "n"},
       fails_with(Kind::InvalidValue)},
      {"period not a number",
       {"_psyche-wrapper", "s", "abc", "1", "n"},
       fails_with(Kind::InvalidValue)},
      {"spine wrapper",
       {"_spine-wrapper", "s1", "t1"},
       parses_to(R"(SpineWrapper { spine_id: "s1", touch_id: "t1" })")},
      {"spine wrapper one word", {"_spine-wrapper", "s1"}, fails_with(Kind::MissingArgument)},
      {"touch wrapper",
       {"_touch-wrapper", "s1", "t1"},
       parses_to(R"(TouchWrapper { spine_id: "s1", touch_id: "t1" })")},
      {"touch wrapper one word", {"_touch-wrapper", "s1"}, fails_with(Kind::MissingArgument)},
      {"echo commune",
       {"_echo-commune", "u1", "selfid", "p1"},
       parses_to(R"(EchoCommune { session_uuid: "u1", self_id: "selfid", psyche_id: "p1" })")},
  };
  for (const Case& c : cases) check(c);
}

// The second level has its own set of names: "live poll" is unrecognized although poll exists at
// the top. Names found at both levels lead to different records: the top-level list has an online
// field, while the live one has no fields. The live signoff takes its message as "-m done",
// "-mdone", "-m=done" or "--message done", and all four store "done". The short and long spellings
// are one option, so using both is a duplicate.
TEST(ParseCases, Live) {
  // Once the first word of a trailing list is taken, all that follows belongs to it, even "--",
  // "-h" and "--help": "context-save a b -- c" gives ["b", "--", "c"]. Before that first word,
  // options are still looked for, so "amend-signoff tobrin --all" fails. A "--" in that place is
  // consumed and opens the list, giving ["--all"]. List words are still checked for UTF-8: the
  // byte c3 must be followed by a continuation byte, and "(" is not one. An empty list is valid.
  const Case cases[] = {
      {"live alone is the help outcome", {"live"}, fails_with(Kind::HelpOnEmpty)},
      {"top-level names are not live subcommands",
       {"live", "poll"},
       fails_with(Kind::UnrecognizedSubcommand)},
      {"live unknown subcommand", {"live", "foobar"}, fails_with(Kind::UnrecognizedSubcommand)},
      {"live help flag", {"live", "--help"}, fails_with(Kind::HelpRequested)},
      {"live help subcommand", {"live", "help", "signoff"}, fails_with(Kind::HelpRequested)},
      {"live unknown option", {"live", "--all"}, fails_with(Kind::UnknownArgument)},
      {"start",
       {"live", "start", "waffle"},
       parses_to(R"(Live { command: Start { id: "waffle", period: None } })")},
      {"start period after",
       {"live", "start", "waffle", "--period", "600"},
       parses_to(R"(Live { command: Start { id: "waffle", period: Some(600) } })")},
      {"start period before",
       {"live", "start", "--period", "600", "waffle"},
       parses_to(R"(Live { command: Start { id: "waffle", period: Some(600) } })")},
      {"start needs ID", {"live", "start"}, fails_with(Kind::MissingArgument)},
      {"start period not a number",
       {"live", "start", "waffle", "--period", "abc"},
       fails_with(Kind::InvalidValue)},
      {"start period at the end",
       {"live", "start", "waffle", "--period"},
       fails_with(Kind::MissingValue)},
      {"stop id",
       {"live", "stop", "myid"},
       parses_to(R"(Live { command: Stop { id: Some("myid"), all: false } })")},
      {"stop all",
       {"live", "stop", "--all"},
       parses_to("Live { command: Stop { id: None, all: true } }")},
      {"stop nothing",
       {"live", "stop"},
       parses_to("Live { command: Stop { id: None, all: false } }")},
      {"stop all with value", {"live", "stop", "--all=true"}, fails_with(Kind::UnexpectedValue)},
      {"stop second word", {"live", "stop", "a", "b"}, fails_with(Kind::UnexpectedPositional)},
      {"list", {"live", "list"}, parses_to("Live { command: List }")},
      {"list takes nothing", {"live", "list", "x"}, fails_with(Kind::UnexpectedPositional)},
      {"list-psyches", {"live", "list-psyches"}, parses_to("Live { command: ListPsyches }")},
      {"commune", {"live", "commune"}, parses_to("Live { command: Commune { self_id: None } }")},
      {"commune id",
       {"live", "commune", "selfid"},
       parses_to(R"(Live { command: Commune { self_id: Some("selfid") } })")},
      {"pulse-wait",
       {"live", "pulse-wait", "120"},
       parses_to("Live { command: PulseWait { seconds: 120 } }")},
      {"pulse-wait plus sign",
       {"live", "pulse-wait", "+30"},
       parses_to("Live { command: PulseWait { seconds: 30 } }")},
      {"pulse-wait maximum",
       {"live", "pulse-wait", "18446744073709551615"},
       parses_to("Live { command: PulseWait { seconds: 18446744073709551615 } }")},
      {"pulse-wait one past maximum",
       {"live", "pulse-wait", "18446744073709551616"},
       fails_with(Kind::InvalidValue)},
      {"pulse-wait needs SECONDS", {"live", "pulse-wait"}, fails_with(Kind::MissingArgument)},
      {"pulse-wait not a number", {"live", "pulse-wait", "abc"}, fails_with(Kind::InvalidValue)},
      {"pulse-wait empty", {"live", "pulse-wait", ""}, fails_with(Kind::InvalidValue)},
      {"pulse-wait negative is a short flag",
       {"live", "pulse-wait", "-5"},
       fails_with(Kind::UnknownArgument)},
      {"context-save",
       {"live", "context-save", "selfid", "summary", "text"},
       parses_to(
           R"(Live { command: ContextSave { self_id: "selfid", summary: ["summary", "text"] } })")},
      {"context-save empty summary",
       {"live", "context-save", "selfid"},
       parses_to(R"(Live { command: ContextSave { self_id: "selfid", summary: [] } })")},
      {"context-save -- inside the list is a value",
       {"live", "context-save", "a", "b", "--", "c"},
       parses_to(R"(Live { command: ContextSave { self_id: "a", summary: ["b", "--", "c"] } })")},
      {"context-save needs SELF_ID", {"live", "context-save"}, fails_with(Kind::MissingArgument)},
      {"psyche-download",
       {"live", "psyche-download", "selfid"},
       parses_to(R"(Live { command: PsycheDownload { self_id: Some("selfid") } })")},
      {"clear-psyche",
       {"live", "clear-psyche"},
       parses_to("Live { command: ClearPsyche { self_id: None } }")},
      {"revive",
       {"live", "revive", "myid", "--period", "300"},
       parses_to(R"(Live { command: Revive { id: "myid", period: Some(300) } })")},
      {"revive needs ID", {"live", "revive"}, fails_with(Kind::MissingArgument)},
      {"boot-spine",
       {"live", "boot-spine", "myid"},
       parses_to(R"(Live { command: BootSpine { id: "myid" } })")},
      {"boot-spine needs ID", {"live", "boot-spine"}, fails_with(Kind::MissingArgument)},
      {"timed-pulse",
       {"live", "timed-pulse", "me", "5m", "wake", "up"},
       parses_to(
           R"(Live { command: TimedPulse { self_id: "me", time_spec: "5m", message: ["wake", "up"] } })")},
      {"timed-pulse empty message",
       {"live", "timed-pulse", "me", "5m"},
       parses_to(
           R"(Live { command: TimedPulse { self_id: "me", time_spec: "5m", message: [] } })")},
      {"timed-pulse list swallows help",
       {"live", "timed-pulse", "me", "5m", "wake", "--help"},
       parses_to(
           R"(Live { command: TimedPulse { self_id: "me", time_spec: "5m", message: ["wake", "--help"] } })")},
      {"timed-pulse needs TIME_SPEC",
       {"live", "timed-pulse", "me"},
       fails_with(Kind::MissingArgument)},
      {"signoff",
       {"live", "signoff", "myid"},
       parses_to(R"(Live { command: Signoff { id: "myid", has_psyche: None, message: None } })")},
      {"signoff -m after",
       {"live", "signoff", "myid", "yes", "-m", "done"},
       parses_to(
           R"(Live { command: Signoff { id: "myid", has_psyche: Some("yes"), message: Some("done") } })")},
      {"signoff --message between",
       {"live", "signoff", "myid", "--message", "done", "yes"},
       parses_to(
           R"(Live { command: Signoff { id: "myid", has_psyche: Some("yes"), message: Some("done") } })")},
      {"signoff -m joined",
       {"live", "signoff", "myid", "-mdone"},
       parses_to(
           R"(Live { command: Signoff { id: "myid", has_psyche: None, message: Some("done") } })")},
      {"signoff -m=",
       {"live", "signoff", "myid", "-m=done"},
       parses_to(
           R"(Live { command: Signoff { id: "myid", has_psyche: None, message: Some("done") } })")},
      {"signoff -m takes a lone hyphen",
       {"live", "signoff", "myid", "-m", "-"},
       parses_to(
           R"(Live { command: Signoff { id: "myid", has_psyche: None, message: Some("-") } })")},
      {"signoff -m at the end", {"live", "signoff", "myid", "-m"}, fails_with(Kind::MissingValue)},
      {"signoff -m before a hyphen word",
       {"live", "signoff", "myid", "-m", "-x"},
       fails_with(Kind::MissingValue)},
      {"signoff -m twice",
       {"live", "signoff", "myid", "-m", "a", "--message", "b"},
       fails_with(Kind::DuplicateArgument)},
      {"signoff third word",
       {"live", "signoff", "myid", "yes", "extra"},
       fails_with(Kind::UnexpectedPositional)},
      {"signoff needs ID", {"live", "signoff"}, fails_with(Kind::MissingArgument)},
      {"amend-signoff",
       {"live", "amend-signoff", "tobrin", "extra", "work", "done"},
       parses_to(
           R"(Live { command: AmendSignoff { self_id: "tobrin", message: ["extra", "work", "done"] } })")},
      {"amend-signoff list swallows options",
       {"live", "amend-signoff", "tobrin", "notes", "--all", "-h"},
       parses_to(
           R"(Live { command: AmendSignoff { self_id: "tobrin", message: ["notes", "--all", "-h"] } })")},
      {"amend-signoff option before the list",
       {"live", "amend-signoff", "tobrin", "--all"},
       fails_with(Kind::UnknownArgument)},
      {"amend-signoff after --",
       {"live", "amend-signoff", "tobrin", "--", "--all"},
       parses_to(R"(Live { command: AmendSignoff { self_id: "tobrin", message: ["--all"] } })")},
      {"amend-signoff list word not UTF-8",
       {"live", "amend-signoff", "tobrin", "ok", "\xc3("},
       fails_with(Kind::InvalidUtf8)},
  };
  for (const Case& c : cases) check(c);
}

TEST(ParseCases, LongInput) {
  // A long word and a long list go through whole and in order.
  const std::string long_word(100000, 'w');
  // These strings own the characters that args will view, so the vector must outlive args and must
  // not be resized or changed after the views are taken.
  std::vector<std::string> words(5000);
  // The values run from "0" to "4999" and are all different, so a dropped, repeated or moved word
  // shows up in the final comparison.
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = std::to_string(i);
  // The long word stands in the place of SELF_ID, so the length of a single positional is tested
  // in the same parse as the length of the list.
  std::vector<std::string_view> args{"corvane", "live", "amend-signoff", long_word};
  // Brings args to 5004 elements: the program name, two command words, the ID and the 5000 list
  // words.
  args.insert(args.end(), words.begin(), words.end());
  const ParseResult<Cli> got = parse_command_line(args);
  // Ends the test on failure, since the lines below go straight into the record.
  ASSERT_TRUE(got.has_value()) << got.error().message();
  // The fields are compared directly here and not through the diagnostic text, so a mismatch
  // points at one field. The lookup gives null if the command is of another type, and the pointers
  // taken from here on refer to got, which has to stay alive.
  const auto* live = got->command->get_if<Commands::Live>();
  // Must come before the next lookup, which dereferences live.
  ASSERT_NE(live, nullptr);
  // The same lookup one level down: Live wraps a command of its own, so reaching the fields takes
  // two steps.
  const auto* amend = live->command.get_if<LiveCommands::AmendSignoff>();
  ASSERT_NE(amend, nullptr);
  EXPECT_EQ(amend->self_id, long_word);
  // Compares the sizes as well as each element in order, so a list cut short fails even if all the
  // words it kept are right.
  EXPECT_EQ(amend->message, words);
}

}  // namespace
}  // namespace corvane

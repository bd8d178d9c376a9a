// Cases handed a wrong record, a parse error or no command must stop with the exact
// message and position a reader of the failure notice relies on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_run.hpp"

namespace argparse = corvane::argparse;

namespace cli_parse_test {
namespace {

using argparse::ParseError;
using argparse::ParseErrorKind;
using corvane::Cli;
using corvane::Commands;
using corvane::LiveCommands;

// One row of the table: the case to run, the result its parse entry is to hand back, and the stop
// that must follow. run_case takes the first two, and the stop it reports is compared with the
// third as a whole. The two views point at string literals, so copies of a row stay valid.
struct WrongRecord {
  std::string_view what;  ///< names the row in failures
  std::string_view case_name;
  corvane::ParseResult<Cli> handed;
  Stop expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as WrongRecord.
void PrintTo(const WrongRecord& row, std::ostream* out) {
  *out << row.case_name << ", " << row.what;
}

// Live subcommands sit one level below the top-level commands. The parameter converts from a
// single subcommand record, so a row can pass LiveCommands::Start or another one directly.
Commands live(LiveCommands command) { return Commands::Live{std::move(command)}; }

// Every expected message is spelled out in full here, renderings included, so that a
// change in any of their parts shows up as a difference from what a reader sees.
const std::vector<WrongRecord>& wrong_records() {
  static const std::vector<WrongRecord> rows = {
      {"another variant is rendered whole after the opening", "parse_doctor",
       with(Commands::Stop{std::nullopt, true}),
       stop_at("expected Doctor, got Stop { id: None, all: true }", 86, 18)},
      {"the opening text is the case's own", "parse_send", with(Commands::Ring{"target", "from"}),
       stop_at(R"(expected Send, got Ring { target: "target", from: Some("from") })", 111, 18)},
      {"live with another subcommand shows both levels", "parse_live_revive",
       with(live(LiveCommands::Start{"waffle", std::nullopt})),
       stop_at(
           R"(expected Live Revive, got Live { command: Start { id: "waffle", period: None } })",
           487, 18)},
      {"a top-level command where live is expected", "parse_live_stop",
       with(Commands::Stop{std::nullopt, true}),
       stop_at("expected Live Stop, got Stop { id: None, all: true }", 366, 18)},
      {"a text that should have its default", "parse_setup",
       with(Commands::Setup{"testid", "wait"}),
       stop_at("assertion `left == right` failed\n  left: \"wait\"\n right: \"listen\"", 17, 13)},
      {"an absent optional text", "parse_reboot", with(Commands::Reboot{std::nullopt}),
       stop_at("assertion `left == right` failed\n  left: None\n right: Some(\"myid\")", 285, 13)},
      {"an optional text that should be absent", "parse_send_without_from",
       with(Commands::Send{"target", "from", std::nullopt, false}),
       stop_at("assertion `left == right` failed\n  left: Some(\"from\")\n right: None", 121, 13)},
      {"an absent optional number", "parse_live_start_period",
       with(live(LiveCommands::Start{"waffle", std::nullopt})),
       stop_at("assertion `left == right` failed\n  left: None\n right: Some(600)", 352, 13)},
      {"a number", "parse_live_pulse_wait", with(live(LiveCommands::PulseWait{12})),
       stop_at("assertion `left == right` failed\n  left: 12\n right: 120", 430, 13)},
      {"a list one item short", "parse_live_amend_signoff",
       with(live(LiveCommands::AmendSignoff{"tobrin", {"extra", "work"}})),
       stop_at("assertion `left == right` failed\n"
               "  left: [\"extra\", \"work\"]\n"
               " right: [\"extra\", \"work\", \"done\"]",
               419, 13)},
      {"a list in another order", "parse_live_context_save",
       with(live(LiveCommands::ContextSave{"selfid", {"text", "summary"}})),
       stop_at("assertion `left == right` failed\n"
               "  left: [\"text\", \"summary\"]\n"
               " right: [\"summary\", \"text\"]",
               451, 13)},
      {"a set flag that must not be", "parse_poll_minimal",
       with(Commands::Poll{"myid", "listen", true, false, false, 500, std::nullopt, std::nullopt}),
       stop_at("assertion failed: !setup", 42, 13)},
      {"an unset flag that must be set", "parse_send_deferred",
       with(Commands::Send{"target", "from", std::nullopt, false}),
       stop_at("assertion failed: deferred", 151, 13)},
      {"the first check that fails stops the case", "parse_send",
       with(Commands::Send{"other", std::nullopt, "myid", true}),
       stop_at("assertion `left == right` failed\n  left: \"other\"\n right: \"target\"", 106, 13)},
      {"a help outcome, kept on one line", "parse_gsd_setup",
       ParseError::make(ParseErrorKind::HelpOnEmpty,
                        "Carrier corvane messaging for Claude Code\n\nUsage: corvane <COMMAND>"),
       stop_at("expected a value, but the result held an error: HelpOnEmpty "
               R"("Carrier corvane messaging for Claude Code\n\nUsage: corvane <COMMAND>")",
               276, 44)},
      {"a parse error of the parser's own", "parse_live_context_save",
       ParseError::make(ParseErrorKind::UnknownArgument, "unexpected argument '--x' found"),
       stop_at("expected a value, but the result held an error: UnknownArgument "
               R"("unexpected argument '--x' found")",
               447, 84)},
      {"no command, wrong-variant form", "parse_setup", Cli{},
       stop_at("expected a value, but the optional was empty", 14, 23)},
      {"no command inside a pattern", "parse_session_resume", Cli{},
       stop_at("expected a value, but the optional was empty", 329, 34)},
      {"pattern form shows its condition, not the record", "parse_gsd_setup",
       with(Commands::SessionResume{}),
       stop_at("assertion failed: command.is<Commands::GsdSetup>()", 277, 5)},
      {"pattern form with a field value", "parse_list", with(Commands::List{true}),
       stop_at("assertion failed: command == Commands::List{.online = false}", 225, 5)},
      {"accepting an unknown first word", "reject_unknown_subcommand", with(Commands::Whoami{}),
       stop_at("unknown subcommand 'foobar' should fail to parse", 508, 5)},
  };
  // The table is built on the first call and lives until the program ends, so callers may hold the
  // reference.
  return rows;
}

class WrongRecordTest : public testing::TestWithParam<WrongRecord> {};

// Runs one row. The stop carries message, path, line and column, and stop_at filled in the suite's
// source path for the expected side, so a check that moved fails here even when its wording is
// unchanged.
TEST_P(WrongRecordTest, StopsWithTheExactMessageAndPosition) {
  const WrongRecord& row = GetParam();
  const CaseOutcome outcome = run_case(row.case_name, row.handed);
  // This has to be an ASSERT: it leaves the test when the case passed, and the next line
  // dereferences the optional.
  ASSERT_TRUE(outcome.stop.has_value()) << row.what << ": the case passed";
  EXPECT_EQ(*outcome.stop, row.expected) << row.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, WrongRecordTest, testing::ValuesIn(wrong_records()),
                         [](const testing::TestParamInfo<WrongRecord>& info) {
                           // A case may appear in several rows, and GoogleTest needs unique names,
                           // so the zero-based row index is appended: parse_send gives
                           // parse_send_1 and parse_send_13. Inserting a row renumbers the tests
                           // after it.
                           std::string name(info.param.case_name);
                           return name + "_" + std::to_string(info.index);
                         });

// This case runs the other way round from the rest: a parse error lets it pass, and a parsed
// record stops it, as the last row above shows. Four unrelated kinds with a meaningless two-line
// text show that neither the kind nor the text decides the outcome.
TEST(RejectUnknownSubcommand, PassesOnAnyParseErrorWhateverItsKind) {
  for (const ParseErrorKind kind :
       {ParseErrorKind::UnrecognizedSubcommand, ParseErrorKind::UnexpectedPositional,
        ParseErrorKind::HelpRequested, ParseErrorKind::MissingArgument}) {
    const CaseOutcome outcome =
        run_case("reject_unknown_subcommand", ParseError::make(kind, "anything\nat all"));
    // The kinds share one test, so the kind is added to the failure text to tell the rounds apart.
    EXPECT_FALSE(outcome.stop.has_value()) << argparse::to_string(kind);
    // Shows that the case did call the parse entry, and with the unknown word. Without this, a
    // case that returned early would pass as well.
    EXPECT_EQ(outcome.args, (std::vector<std::string>{"corvane", "foobar"}));
  }
}

}  // namespace
}  // namespace cli_parse_test

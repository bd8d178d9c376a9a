// Every case, held to its table: the command line it parses, the record it accepts, and
// the position and message of each of its checks. Failures are reported at the lines the
// checks stand on, so this is also what keeps an edit from shifting them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "case_run.hpp"
#include "cli/diagnostic_text.hpp"
#include "cli_parse_checks.hpp"

namespace argparse = corvane::argparse;

namespace cli_parse_test {
namespace {

using argparse::ParseError;
using argparse::ParseErrorKind;
using corvane::Cli;
using corvane::Commands;
using corvane::diagnostic_text;
using corvane::LiveCommands;

// Where a check reports its failure in the suite's source file. A test passes both numbers to
// stop_at, which adds the path.
struct Position {
  std::uint32_t line;
  std::uint32_t column;
};

/// One field check: it spoils its field in a record the case accepts and returns the
/// message the case must then stop with.
struct FieldCheck {
  // Only the line is kept, because the field checks listed here share column 13, which
  // CaseFieldTest supplies.
  std::uint32_t line;
  // Changes the Cli it is given, so the caller must pass a copy and call this before running the
  // case on it.
  std::function<std::string(Cli&)> spoil;
};

// What one case must do, in the order the case goes through it: parse, take the command, match the
// variant, check the fields. Rows are filled in by position, and the three positions have the same
// type, so swapping two of them still compiles and shows only as failing tests.
struct CaseRow {
  std::string_view name;
  std::vector<std::string> args;
  // A record that passes every check of the case. Tests copy it into a new Cli for each run, so
  // spoiling a field leaves the table as it was.
  Commands accepted;
  // The stop when the parse result holds an error instead of a Cli.
  Position parse;
  // The stop when the Cli holds no command. In pattern form it lies on the variant check's own
  // line, as with 225:34 and 225:5 in parse_list, because a single expression does both.
  Position command;
  Position variant;
  /// The wrong-variant opening; or, for the pattern form, the message in full.
  std::string_view variant_message;
  // Decides whether the variant message is complete as it stands. When false, the rendering of the
  // record that was handed over is appended to it.
  bool pattern_form = false;
  // Listed in the order the case makes the checks. Empty for a case that looks at the variant
  // alone, which keeps its row out of CaseFieldTest.
  std::vector<FieldCheck> fields;
};

// Prints the name alone, which is enough to find the row. The field checks hold callables, which
// have no readable form.
void PrintTo(const CaseRow& row, std::ostream* out) { *out << row.name; }

// Gives access to the accepted record at whichever level it is stored, so that equal and flag work
// for top-level and live records alike. The pointers are dereferenced unchecked: cli must hold a
// command, and that command must be a Record.
template <class Record>
Record& record_in(Cli& cli) {
  // Commands can be built directly from a top-level record but not from a live one, and that tells
  // the levels apart. Commands::Stop takes this branch and the live Stop the other, although their
  // names match. The branch not taken is discarded at compile time.
  if constexpr (std::is_constructible_v<Commands, Record>) {
    return *cli.command->get_if<Record>();
  } else {
    // Goes through the Live record first and then asks its inner command for the subcommand.
    return *cli.command->get_if<Commands::Live>()->command.get_if<Record>();
  }
}

// The overloads of spoiled return a value that differs from the one given, whatever it was, since
// an unchanged field would let the case pass. Here even empty text changes, to "~".
std::string spoiled(const std::string& text) { return text + "~"; }
// Turns 120 into 121. The largest value wraps to 0, which is well defined for unsigned numbers and
// still a different value.
std::uint64_t spoiled(std::uint64_t number) { return number + 1; }
// Takes a copy and makes it one item longer, so an empty list changes too: "summary", "text"
// becomes "summary", "text", "~".
std::vector<std::string> spoiled(std::vector<std::string> items) {
  items.push_back("~");
  return items;
}
// Swaps presence for absence. The plain overloads must stay above this template: the call inside
// it looks them up where the template is defined, and argument-dependent lookup for standard or
// built-in types would not find them later.
template <class T>
std::optional<T> spoiled(const std::optional<T>& value) {
  if (value) return std::nullopt;
  // An absent value has nothing to alter, so the type's default is spoiled instead: absent text
  // becomes "~" and an absent number becomes 1.
  return spoiled(T{});
}

/// An equality check on `field`, standing on `line`.
template <class Record, class T>
FieldCheck equal(T Record::*field, std::uint32_t line) {
  // The member pointer is captured and the record is looked up only when the check is called, so
  // one table entry can work on any copy it is handed. For the mode in parse_setup, "listen"
  // becomes "listen~", and the message then shows "listen~" as left and "listen" as right.
  return {line, [field](Cli& cli) {
            T& value = record_in<Record>(cli).*field;
            // Must be rendered before the assignment below. The accepted value is the right-hand
            // side of the message, and value is a reference that is about to change.
            const std::string expected = diagnostic_text(value);
            value = spoiled(value);
            return equality_message(diagnostic_text(value), expected);
          }};
}

/// A flag check on `field`, called `name`, standing on `line`.
template <class Record>
FieldCheck flag(bool Record::*field, std::string_view name, std::uint32_t line) {
  // The accepted value tells which way the case checks the flag. parse_poll_minimal accepts setup
  // as false, so its message is "assertion failed: !setup"; parse_poll_all_flags accepts true and
  // gets "assertion failed: setup". The name is captured as a view, so it must outlive the table,
  // as the literals in the rows do.
  return {line, [field, name](Cli& cli) {
            bool& value = record_in<Record>(cli).*field;
            const std::string message =
                std::string(value ? "assertion failed: " : "assertion failed: !") +
                std::string(name);
            // Flipped only after the message is built, because the choice of "!" depends on the
            // accepted value.
            value = !value;
            return message;
          }};
}

// Wraps a subcommand the way the cases for the live group expect to receive it. Passing a single
// live record works through its conversion to LiveCommands.
Commands live(LiveCommands command) { return Commands::Live{std::move(command)}; }

using Setup = Commands::Setup;
using Poll = Commands::Poll;
using Send = Commands::Send;
using Ring = Commands::Ring;
using Reply = Commands::Reply;
using Doctor = Commands::Doctor;
using Stop = Commands::Stop;
using CleanupSession = Commands::CleanupSession;
using Reboot = Commands::Reboot;
using Stash = Commands::Stash;
namespace lc = corvane::live;

// Stands for an absent optional field in the rows below, whatever the field's type.
constexpr auto none = std::nullopt;

// The one table that the tests below draw on. From here on, Stop means Commands::Stop, because the
// alias in this unnamed namespace hides the Stop that describes how a case ended.
const std::vector<CaseRow>& case_rows() {
  static const std::vector<CaseRow> rows = {
      // Messaging commands.
      {"parse_setup",
       {"corvane", "setup", "testid"},
       Setup{"testid", "listen"},
       {13, 50},
       {14, 23},
       {19, 18},
       "expected Setup, got ",
       false,
       {equal(&Setup::id, 16), equal(&Setup::mode, 17)}},
      {"parse_setup_with_mode",
       {"corvane", "setup", "testid", "wait"},
       Setup{"testid", "wait"},
       {25, 58},
       {26, 23},
       {31, 18},
       "expected Setup, got ",
       false,
       {equal(&Setup::id, 28), equal(&Setup::mode, 29)}},
      {"parse_poll_minimal",
       {"corvane", "poll", "myid"},
       Poll{"myid", "listen", false, false, false, 500, none, none},
       {37, 47},
       {38, 23},
       {47, 18},
       "expected Poll, got ",
       false,
       {equal(&Poll::id, 40), equal(&Poll::mode, 41), flag(&Poll::setup, "setup", 42),
        flag(&Poll::live, "live", 43), flag(&Poll::psyche, "psyche", 44),
        equal(&Poll::timeout, 45)}},
      {"parse_poll_all_flags",
       {"corvane", "poll", "myid", "listen", "--setup", "--live", "--psyche"},
       Poll{"myid", "listen", true, true, true, 500, none, none},
       {53, 90},
       {54, 23},
       {63, 18},
       "expected Poll, got ",
       false,
       {equal(&Poll::id, 56), equal(&Poll::mode, 57), flag(&Poll::setup, "setup", 58),
        flag(&Poll::live, "live", 59), flag(&Poll::psyche, "psyche", 60),
        equal(&Poll::timeout, 61)}},
      {"parse_poll_session_id",
       {"corvane", "poll", "myid", "--session-id", "abc-123-uuid"},
       Poll{"myid", "listen", false, false, false, 500, "abc-123-uuid", none},
       {69, 79},
       {70, 23},
       {75, 18},
       "expected Poll, got ",
       false,
       {equal(&Poll::id, 72), equal(&Poll::session_id, 73)}},
      {"parse_send",
       {"corvane", "send", "target", "from"},
       Send{"target", "from", none, false},
       {103, 57},
       {104, 23},
       {111, 18},
       "expected Send, got ",
       false,
       {equal(&Send::target, 106), equal(&Send::from, 107), equal(&Send::reply_to, 108),
        flag(&Send::deferred, "deferred", 109)}},
      {"parse_send_without_from",
       {"corvane", "send", "target"},
       Send{"target", none, none, false},
       {117, 49},
       {118, 23},
       {125, 18},
       "expected Send, got ",
       false,
       {equal(&Send::target, 120), equal(&Send::from, 121), equal(&Send::reply_to, 122),
        flag(&Send::deferred, "deferred", 123)}},
      {"parse_send_with_reply_to",
       {"corvane", "send", "target", "--reply-to", "myid"},
       Send{"target", none, "myid", false},
       {131, 71},
       {132, 23},
       {139, 18},
       "expected Send with --reply-to, got ",
       false,
       {equal(&Send::target, 134), equal(&Send::from, 135), equal(&Send::reply_to, 136),
        flag(&Send::deferred, "deferred", 137)}},
      {"parse_send_deferred",
       {"corvane", "send", "target", "from", "--deferred"},
       Send{"target", "from", none, true},
       {145, 71},
       {146, 23},
       {153, 18},
       "expected Send with --deferred, got ",
       false,
       {equal(&Send::target, 148), equal(&Send::from, 149), equal(&Send::reply_to, 150),
        flag(&Send::deferred, "deferred", 151)}},
      {"parse_deliver_alias",
       {"corvane", "deliver", "target", "from"},
       Send{"target", "from", none, false},
       {160, 60},
       {161, 23},
       {168, 18},
       "expected Send (via deliver alias), got ",
       false,
       {equal(&Send::target, 163), equal(&Send::from, 164), equal(&Send::reply_to, 165),
        flag(&Send::deferred, "deferred", 166)}},
      {"parse_ring",
       {"corvane", "ring", "target", "from"},
       Ring{"target", "from"},
       {174, 57},
       {175, 23},
       {180, 18},
       "expected Ring, got ",
       false,
       {equal(&Ring::target, 177), equal(&Ring::from, 178)}},
      {"parse_ring_without_from",
       {"corvane", "ring", "target"},
       Ring{"target", none},
       {186, 49},
       {187, 23},
       {192, 18},
       "expected Ring, got ",
       false,
       {equal(&Ring::target, 189), equal(&Ring::from, 190)}},
      {"parse_ask_alias",
       {"corvane", "ask", "target", "from"},
       Ring{"target", "from"},
       {199, 56},
       {200, 23},
       {205, 18},
       "expected Ring (via ask alias), got ",
       false,
       {equal(&Ring::target, 202), equal(&Ring::from, 203)}},
      {"parse_reply_deprecated",
       {"corvane", "reply", "sender", "myid"},
       Reply{"sender", "myid"},
       {212, 58},
       {213, 23},
       {218, 18},
       "expected Reply (deprecated), got ",
       false,
       {equal(&Reply::sender, 215), equal(&Reply::my_id, 216)}},
      {"parse_list",
       {"corvane", "list"},
       Commands::List{false},
       {224, 39},
       {225, 34},
       {225, 5},
       "assertion failed: command == Commands::List{.online = false}",
       true,
       {}},
      // Session and maintenance commands.
      {"parse_doctor",
       {"corvane", "doctor"},
       Doctor{false},
       {81, 41},
       {82, 23},
       {86, 18},
       "expected Doctor, got ",
       false,
       {flag(&Doctor::fix, "fix", 84)}},
      {"parse_doctor_fix",
       {"corvane", "doctor", "--fix"},
       Doctor{true},
       {92, 50},
       {93, 23},
       {97, 18},
       "expected Doctor, got ",
       false,
       {flag(&Doctor::fix, "fix", 95)}},
      {"parse_stop_id",
       {"corvane", "stop", "myid"},
       Stop{"myid", false},
       {230, 47},
       {231, 23},
       {236, 18},
       "expected Stop, got ",
       false,
       {equal(&Stop::id, 233), flag(&Stop::all, "all", 234)}},
      {"parse_stop_all",
       {"corvane", "stop", "--all"},
       Stop{none, true},
       {242, 48},
       {243, 23},
       {248, 18},
       "expected Stop, got ",
       false,
       {equal(&Stop::id, 245), flag(&Stop::all, "all", 246)}},
      {"parse_cleanup_session",
       {"corvane", "cleanup-session"},
       CleanupSession{none},
       {254, 50},
       {255, 23},
       {259, 18},
       "expected CleanupSession, got ",
       false,
       {equal(&CleanupSession::session_id, 257)}},
      {"parse_cleanup_session_with_id",
       {"corvane", "cleanup-session", "sess123"},
       CleanupSession{"sess123"},
       {265, 61},
       {266, 23},
       {270, 18},
       "expected CleanupSession, got ",
       false,
       {equal(&CleanupSession::session_id, 268)}},
      {"parse_reboot",
       {"corvane", "reboot", "myid"},
       Reboot{"myid"},
       {282, 49},
       {283, 23},
       {287, 18},
       "expected Reboot, got ",
       false,
       {equal(&Reboot::id, 285)}},
      {"parse_reboot_without_id",
       {"corvane", "reboot"},
       Reboot{none},
       {293, 41},
       {294, 23},
       {298, 18},
       "expected Reboot, got ",
       false,
       {equal(&Reboot::id, 296)}},
      {"parse_stash",
       {"corvane", "stash", "myid"},
       Stash{"myid", none},
       {304, 48},
       {305, 23},
       {310, 18},
       "expected Stash, got ",
       false,
       {equal(&Stash::id, 307), equal(&Stash::has_psyche, 308)}},
      {"parse_stash_with_psyche",
       {"corvane", "stash", "myid", "has_psyche"},
       Stash{"myid", "has_psyche"},
       {316, 62},
       {317, 23},
       {322, 18},
       "expected Stash, got ",
       false,
       {equal(&Stash::id, 319), equal(&Stash::has_psyche, 320)}},
      // The command table.
      {"parse_gsd_setup",
       {"corvane", "gsd-setup"},
       Commands::GsdSetup{},
       {276, 44},
       {277, 34},
       {277, 5},
       "assertion failed: command.is<Commands::GsdSetup>()",
       true,
       {}},
      {"parse_session_resume",
       {"corvane", "session-resume"},
       Commands::SessionResume{},
       {328, 49},
       {329, 34},
       {329, 5},
       "assertion failed: command.is<Commands::SessionResume>()",
       true,
       {}},
      // The live group.
      {"parse_live_start",
       {"corvane", "live", "start", "waffle"},
       live(lc::Start{"waffle", none}),
       {336, 58},
       {337, 23},
       {342, 18},
       "expected Live Start, got ",
       false,
       {equal(&lc::Start::id, 339), equal(&lc::Start::period, 340)}},
      {"parse_live_start_period",
       {"corvane", "live", "start", "waffle", "--period", "600"},
       live(lc::Start{"waffle", 600}),
       {348, 77},
       {349, 23},
       {354, 18},
       "expected Live Start, got ",
       false,
       {equal(&lc::Start::id, 351), equal(&lc::Start::period, 352)}},
      {"parse_live_stop",
       {"corvane", "live", "stop", "myid"},
       live(lc::Stop{"myid", false}),
       {360, 55},
       {361, 23},
       {366, 18},
       "expected Live Stop, got ",
       false,
       {equal(&lc::Stop::id, 363), flag(&lc::Stop::all, "all", 364)}},
      {"parse_live_stop_all",
       {"corvane", "live", "stop", "--all"},
       live(lc::Stop{none, true}),
       {372, 56},
       {373, 23},
       {378, 18},
       "expected Live Stop, got ",
       false,
       {equal(&lc::Stop::id, 375), flag(&lc::Stop::all, "all", 376)}},
      {"parse_live_list",
       {"corvane", "live", "list"},
       live(lc::List{}),
       {384, 47},
       {385, 23},
       {387, 18},
       "expected Live List, got ",
       false,
       {}},
      {"parse_live_commune",
       {"corvane", "live", "commune", "selfid"},
       live(lc::Commune{"selfid"}),
       {393, 60},
       {394, 23},
       {398, 18},
       "expected Live Commune, got ",
       false,
       {equal(&lc::Commune::self_id, 396)}},
      {"parse_live_commune_no_id",
       {"corvane", "live", "commune"},
       live(lc::Commune{none}),
       {404, 50},
       {405, 23},
       {409, 18},
       "expected Live Commune, got ",
       false,
       {equal(&lc::Commune::self_id, 407)}},
      {"parse_live_amend_signoff",
       {"corvane", "live", "amend-signoff", "tobrin", "extra", "work", "done"},
       live(lc::AmendSignoff{"tobrin", {"extra", "work", "done"}}),
       {415, 90},
       {416, 23},
       {421, 18},
       "expected Live AmendSignoff, got ",
       false,
       {equal(&lc::AmendSignoff::self_id, 418), equal(&lc::AmendSignoff::message, 419)}},
      {"parse_live_pulse_wait",
       {"corvane", "live", "pulse-wait", "120"},
       live(lc::PulseWait{120}),
       {427, 60},
       {428, 23},
       {432, 18},
       "expected Live PulseWait, got ",
       false,
       {equal(&lc::PulseWait::seconds, 430)}},
      {"parse_live_list_psyches",
       {"corvane", "live", "list-psyches"},
       live(lc::ListPsyches{}),
       {438, 55},
       {439, 23},
       {441, 18},
       "expected Live ListPsyches, got ",
       false,
       {}},
      {"parse_live_context_save",
       {"corvane", "live", "context-save", "selfid", "summary", "text"},
       live(lc::ContextSave{"selfid", {"summary", "text"}}),
       {447, 84},
       {448, 23},
       {453, 18},
       "expected Live ContextSave, got ",
       false,
       {equal(&lc::ContextSave::self_id, 450), equal(&lc::ContextSave::summary, 451)}},
      {"parse_live_psyche_download",
       {"corvane", "live", "psyche-download", "selfid"},
       live(lc::PsycheDownload{"selfid"}),
       {459, 68},
       {460, 23},
       {464, 18},
       "expected Live PsycheDownload, got ",
       false,
       {equal(&lc::PsycheDownload::self_id, 462)}},
      {"parse_live_clear_psyche",
       {"corvane", "live", "clear-psyche", "selfid"},
       live(lc::ClearPsyche{"selfid"}),
       {470, 65},
       {471, 23},
       {475, 18},
       "expected Live ClearPsyche, got ",
       false,
       {equal(&lc::ClearPsyche::self_id, 473)}},
      {"parse_live_revive",
       {"corvane", "live", "revive", "myid"},
       live(lc::Revive{"myid", none}),
       {481, 57},
       {482, 23},
       {487, 18},
       "expected Live Revive, got ",
       false,
       {equal(&lc::Revive::id, 484), equal(&lc::Revive::period, 485)}},
      {"parse_live_revive_period",
       {"corvane", "live", "revive", "myid", "--period", "300"},
       live(lc::Revive{"myid", 300}),
       {493, 76},
       {494, 23},
       {499, 18},
       "expected Live Revive, got ",
       false,
       {equal(&lc::Revive::id, 496), equal(&lc::Revive::period, 497)}},
  };
  return rows;
}

// Takes every row. Its tests follow a case from a full pass back through the points where it can
// stop before reaching a field: the parse result, the command and the variant.
class CaseTableTest : public testing::TestWithParam<CaseRow> {};

// The baseline for the other tests: if the accepted record did not pass, a stop after spoiling one
// field would prove nothing about that field.
TEST_P(CaseTableTest, ParsesItsCommandLineAndPassesOnTheRecordItExpects) {
  const CaseRow& row = GetParam();
  const CaseOutcome outcome = run_case(row.name, Cli{row.accepted});
  EXPECT_EQ(outcome.stop, std::nullopt);
  EXPECT_EQ(outcome.args, row.args);
}

// The kind and text are arbitrary. What matters is that the message shows the kind's name followed
// by the quoted text, at the position of the parse check.
TEST_P(CaseTableTest, StopsAtTheParseCheckOnAParseError) {
  const CaseRow& row = GetParam();
  const CaseOutcome outcome =
      run_case(row.name, ParseError::make(ParseErrorKind::MissingValue, "a value is required"));
  // An optional compares unequal to a plain Stop when it is empty, so a case that wrongly passes
  // fails here without a separate check.
  EXPECT_EQ(outcome.stop, stop_at("expected a value, but the result held an error: MissingValue "
                                  "\"a value is required\"",
                                  row.parse.line, row.parse.column));
}

// A default Cli parses successfully but carries no command, so the case gets past the parse check
// and stops at the next one.
TEST_P(CaseTableTest, StopsAtTheCommandCheckWithoutACommand) {
  const CaseRow& row = GetParam();
  EXPECT_EQ(run_case(row.name, Cli{}).stop, stop_at("expected a value, but the optional was empty",
                                                    row.command.line, row.command.column));
}

TEST_P(CaseTableTest, StopsAtTheVariantCheckOnAnotherVariantAtEitherLevel) {
  const CaseRow& row = GetParam();
  for (const Commands& other : {Commands{Commands::Whoami{}}, live(lc::BootSpine{"x"})}) {
    // The pattern form reports its own condition, so its text does not depend on the record. The
    // other form ends in the whole record: both levels are rendered for a live command, even when
    // only the inner one is wrong.
    const std::string message = row.pattern_form
                                    ? std::string(row.variant_message)
                                    : std::string(row.variant_message) + diagnostic_text(other);
    EXPECT_EQ(run_case(row.name, Cli{other}).stop,
              stop_at(message, row.variant.line, row.variant.column));
  }
}

// Each test of the fixture runs once per row, so a new row is covered without further
// registration.
INSTANTIATE_TEST_SUITE_P(AllCases, CaseTableTest, testing::ValuesIn(case_rows()),
                         [](const testing::TestParamInfo<CaseRow>& info) {
                           // The case name is used with no index added. GoogleTest requires these
                           // names to be unique and made of letters, digits and underscores, so a
                           // second row for the same case is refused at registration.
                           return std::string(info.param.name);
                         });

// Only the cases that check fields have field checks to spoil; the others would run the
// loop below zero times and assert nothing.
class CaseFieldTest : public testing::TestWithParam<CaseRow> {};

// Returns copies of the rows that can be spoiled. Their callables hold only member pointers and
// views of literals, so the copies do not depend on the table.
std::vector<CaseRow> rows_with_field_checks() {
  std::vector<CaseRow> rows;
  for (const CaseRow& row : case_rows()) {
    if (!row.fields.empty()) rows.push_back(row);
  }
  return rows;
}

// Proves that each field check exists, stands on its line and guards its own field. The other
// fields keep their accepted values, so the checks before it pass and the case gets as far as the
// one being tested.
TEST_P(CaseFieldTest, StopsAtEachFieldCheckWhenOnlyItsFieldIsWrong) {
  const CaseRow& row = GetParam();
  // Keeps the test from passing without checking anything, should a row without field checks get
  // past the filter.
  ASSERT_FALSE(row.fields.empty());
  for (std::size_t index = 0; index < row.fields.size(); ++index) {
    const FieldCheck& check = row.fields[index];
    Cli handed{row.accepted};
    // A statement of its own because it does two things: it spoils the record and returns the
    // message. Both must be done before the case runs.
    const std::string message = check.spoil(handed);
    // Column 13 is fixed here for all field checks, so one standing at another indentation would
    // need a column of its own in FieldCheck.
    EXPECT_EQ(run_case(row.name, handed).stop, stop_at(message, check.line, 13))
        << "field check " << index + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(CasesWithFields, CaseFieldTest,
                         testing::ValuesIn(rows_with_field_checks()),
                         [](const testing::TestParamInfo<CaseRow>& info) {
                           // The same names as in CaseTableTest do not clash, because the suite
                           // name is part of the full test name.
                           return std::string(info.param.name);
                         });

// The cases that check the variant alone; a row that forgets its field checks would
// join this list and show here.
TEST(CaseTable, OnlyTheseCasesHaveNoFieldChecks) {
  // Holds views of the row names, which stay valid because the table is static.
  std::vector<std::string_view> without;
  for (const CaseRow& row : case_rows()) {
    if (row.fields.empty()) without.push_back(row.name);
  }
  // Vectors compare in order, so this list must follow the order of the table, and moving one of
  // these rows means moving its name here.
  EXPECT_EQ(without,
            (std::vector<std::string_view>{"parse_list", "parse_gsd_setup", "parse_session_resume",
                                           "parse_live_list", "parse_live_list_psyches"}));
}

// The refusal case has a table of its own (case_failures_test.cpp); every other case
// must have a row here, or its positions would go unguarded.
TEST(CaseTable, HasARowForEveryCaseButTheRefusal) {
  // Collected in the order suite_cases() gives and not sorted, so the comparison below also
  // requires that list to be in ascending order of name.
  std::vector<std::string_view> expected;
  for (const cli_parse::SuiteCase& suite_case : cli_parse::suite_cases()) {
    // Left out because it passes on a parse error, so it has no accepted record to put in a row.
    if (suite_case.name != "reject_unknown_subcommand") expected.push_back(suite_case.name);
  }
  std::vector<std::string_view> covered;
  for (const CaseRow& row : case_rows()) covered.push_back(row.name);
  // The table is grouped by topic, so its names have to be sorted before they can match.
  std::sort(covered.begin(), covered.end());
  // Compares whole lists, so a missing row, a row for a case that does not exist and a duplicate
  // all fail, and the printed vectors show which name differs.
  EXPECT_EQ(covered, expected);
}

}  // namespace
}  // namespace cli_parse_test

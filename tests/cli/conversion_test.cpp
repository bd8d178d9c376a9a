// The conversions run on parse results made by hand, for the situations a parse of the
// grammar never produces: no subcommand, names that are not command names, values
// missing from identifiers that must hold one.

#include "cli/conversion.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "argparse/parser.hpp"
#include "cli/diagnostic_text.hpp"
#include "cli/grammar.hpp"

namespace argparse = corvane::argparse;

namespace corvane {
namespace {

using argparse::Value;
using argparse::ValueType;

constexpr std::string_view kNoSubcommand = "a subcommand is required but one was not provided";

// Results of one level: every identifier the level declares, holding the given values.
struct Level {
  struct Id {
    std::string_view id;
    ValueType type;
    std::vector<Value> values;
  };
  std::vector<Id> ids;

  ParseResults build() const {
    ParseResults r;
    for (const Id& i : ids) {
      r.declare(i.id, i.type);
      for (const Value& v : i.values) r.push(i.id, v);
    }
    return r;
  }
};

ParseResults selecting(std::string name, ParseResults own) {
  ParseResults top;
  top.set_subcommand(std::move(name), std::move(own));
  return top;
}

// A `live` level selecting `sub`, as the top level's results.
ParseResults live_selecting(std::string sub, ParseResults own) {
  return selecting("live", selecting(std::move(sub), std::move(own)));
}

Value text(const char* s) { return std::string(s); }

const Level kContextSaveWithoutSelfId{
    {{"self_id", ValueType::Text, {}}, {"summary", ValueType::Text, {text("x")}}}};

TEST(Conversion, NoSubcommand) {
  {
    ParseResults top;
    const ParseResult<Cli> cli = cli_from_results(top);
    ASSERT_TRUE(cli.has_value()) << "no subcommand is not an error at the top";
    EXPECT_FALSE(cli->command.has_value());
  }
  {
    ParseResults top;
    const ParseResult<Commands> got = commands_from_results(top);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), ParseErrorKind::NoSubcommand);
    EXPECT_EQ(got.error().message(), kNoSubcommand);
  }
  {
    ParseResults live;
    const ParseResult<LiveCommands> got = live_commands_from_results(live);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), ParseErrorKind::NoSubcommand);
    EXPECT_EQ(got.error().message(), kNoSubcommand);
  }
  {
    // `live` selected but its level selects nothing: the live level's error, unchanged.
    ParseResults top = selecting("live", ParseResults());
    const ParseResult<Cli> got = cli_from_results(top);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), ParseErrorKind::NoSubcommand);
    EXPECT_EQ(got.error().message(), kNoSubcommand);
  }
}

TEST(Conversion, NamesThatAreNotCommandNames) {
  // Aliases and the built-in help are never recorded by a parse, and case matters.
  for (std::string_view name : {"deliver", "ask", "help", "Setup", "", "setup "}) {
    const std::string quoted = "the subcommand '" + std::string(name) + "' wasn't recognized";
    {
      ParseResults top = selecting(std::string(name), ParseResults());
      const ParseResult<Cli> cli = cli_from_results(top);
      ASSERT_TRUE(cli.has_value()) << name;
      EXPECT_FALSE(cli->command.has_value()) << name;
    }
    {
      ParseResults top = selecting(std::string(name), ParseResults());
      const ParseResult<Commands> got = commands_from_results(top);
      ASSERT_FALSE(got.has_value()) << name;
      EXPECT_EQ(got.error().kind(), ParseErrorKind::UnrecognizedSubcommand) << name;
      EXPECT_EQ(got.error().message(), quoted);
    }
  }
  // Top-level names are not subcommands of live.
  ParseResults live = selecting("poll", ParseResults());
  const ParseResult<LiveCommands> got = live_commands_from_results(live);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind(), ParseErrorKind::UnrecognizedSubcommand);
  EXPECT_EQ(got.error().message(), "the subcommand 'poll' wasn't recognized");
}

TEST(Conversion, ValueUnderEmptyIdentifierMatchesNoCommand) {
  // Raw words of an undeclared subcommand: not the command of that name, whatever it is.
  const Level whoami{{{"", ValueType::Text, {text("raw")}}}};
  const Level setup{{{"id", ValueType::Text, {text("a")}},
                     {"mode", ValueType::Text, {text("listen")}},
                     {"", ValueType::Text, {text("raw")}}}};
  for (auto [name, level] : {std::pair{"whoami", whoami}, std::pair{"setup", setup}}) {
    ParseResults top = selecting(name, level.build());
    const ParseResult<Cli> got = cli_from_results(top);
    ASSERT_FALSE(got.has_value()) << name;
    EXPECT_EQ(got.error().kind(), ParseErrorKind::UnrecognizedSubcommand) << name;
    EXPECT_EQ(got.error().message(),
              "the subcommand '" + std::string(name) + "' wasn't recognized");
  }
  ParseResults live = selecting("list", whoami.build());
  const ParseResult<LiveCommands> got = live_commands_from_results(live);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "the subcommand 'list' wasn't recognized");

  // Declared but empty, "" does not get in the way.
  const Level empty_raw{{{"", ValueType::Text, {}}}};
  ParseResults top = selecting("whoami", empty_raw.build());
  const ParseResult<Cli> ok = cli_from_results(top);
  ASSERT_TRUE(ok.has_value()) << ok.error().message();
  EXPECT_EQ(diagnostic_text(*ok->command), "Whoami");
}

TEST(Conversion, MissingValueNamesTheIdentifier) {
  // One row per field kind that must hold a value; the message names the identifier,
  // not the value name.
  const struct {
    std::string_view name;
    std::string command;
    Level level;
    std::string_view id;
  } table[] = {
      {"text",
       "_echo-commune",
       {{{"session_uuid", ValueType::Text, {text("u")}},
         {"self_id", ValueType::Text, {}},
         {"psyche_id", ValueType::Text, {text("p")}}}},
       "self_id"},
      {"text with a default",
       "setup",
       {{{"id", ValueType::Text, {text("a")}}, {"mode", ValueType::Text, {}}}},
       "mode"},
      {"flag", "list", {{{"online", ValueType::Bool, {}}}}, "online"},
      {"u64",
       "_psyche-wrapper",
       {{{"self_id", ValueType::Text, {text("s")}},
         {"period", ValueType::U64, {}},
         {"gen", ValueType::U32, {std::uint32_t{1}}},
         {"session_name", ValueType::Text, {text("n")}}}},
       "period"},
      {"u32",
       "_psyche-wrapper",
       {{{"self_id", ValueType::Text, {text("s")}},
         {"period", ValueType::U64, {std::uint64_t{1}}},
         {"gen", ValueType::U32, {}},
         {"session_name", ValueType::Text, {text("n")}}}},
       "gen"},
  };
  for (const auto& c : table) {
    ParseResults top = selecting(c.command, c.level.build());
    const ParseResult<Commands> got = commands_from_results(top);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error().kind(), ParseErrorKind::MissingArgument) << c.name;
    EXPECT_EQ(got.error().message(),
              "the following required argument was not provided: " + std::string(c.id))
        << c.name;
  }
}

TEST(Conversion, FirstFailingFieldIsReported) {
  // Every field of the loop command is empty: the first declared one is named.
  const Level all_missing{{{"self_id", ValueType::Text, {}},
                           {"period", ValueType::U64, {}},
                           {"gen", ValueType::U32, {}},
                           {"session_name", ValueType::Text, {}}}};
  ParseResults top = selecting("_psyche-wrapper", all_missing.build());
  ParseResult<Commands> got = commands_from_results(top);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "the following required argument was not provided: self_id");

  // Later fields only: the earlier one is read, the first empty one is named.
  const Level later_missing{{{"self_id", ValueType::Text, {text("s")}},
                             {"period", ValueType::U64, {std::uint64_t{1}}},
                             {"gen", ValueType::U32, {}},
                             {"session_name", ValueType::Text, {}}}};
  top = selecting("_psyche-wrapper", later_missing.build());
  got = commands_from_results(top);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "the following required argument was not provided: gen");

  // Optional fields before a failing one do not fail; the flag after the text does.
  const Level poll{{{"id", ValueType::Text, {text("myid")}},
                    {"mode", ValueType::Text, {text("listen")}},
                    {"setup", ValueType::Bool, {}},
                    {"live", ValueType::Bool, {}},
                    {"psyche", ValueType::Bool, {false}},
                    {"timeout", ValueType::U64, {}},
                    {"session_id", ValueType::Text, {}},
                    {"pulse_interval", ValueType::U64, {}}}};
  top = selecting("poll", poll.build());
  got = commands_from_results(top);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(), "the following required argument was not provided: setup");
}

TEST(Conversion, FieldsFilledByKind) {
  // Optional values absent, a list with nothing in it empty, given values in order.
  const Level poll{{{"id", ValueType::Text, {text("myid")}},
                    {"mode", ValueType::Text, {text("listen")}},
                    {"setup", ValueType::Bool, {true}},
                    {"live", ValueType::Bool, {false}},
                    {"psyche", ValueType::Bool, {true}},
                    {"timeout", ValueType::U64, {std::uint64_t{500}}},
                    {"session_id", ValueType::Text, {}},
                    {"pulse_interval", ValueType::U64, {std::uint64_t{0}}}}};
  ParseResults top = selecting("poll", poll.build());
  ParseResult<Cli> got = cli_from_results(top);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(diagnostic_text(*got->command),
            "Poll { id: \"myid\", mode: \"listen\", setup: true, live: false, psyche: true, "
            "timeout: 500, "
            "session_id: None, pulse_interval: Some(0) }");

  const Level empty_list{
      {{"self_id", ValueType::Text, {text("a")}}, {"summary", ValueType::Text, {}}}};
  top = live_selecting("context-save", empty_list.build());
  got = cli_from_results(top);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(diagnostic_text(*got->command),
            R"(Live { command: ContextSave { self_id: "a", summary: [] } })");

  const Level three{{{"self_id", ValueType::Text, {text("me")}},
                     {"time_spec", ValueType::Text, {text("5m")}},
                     {"message", ValueType::Text, {text("c"), text("a"), text("b")}}}};
  top = live_selecting("timed-pulse", three.build());
  got = cli_from_results(top);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(
      diagnostic_text(*got->command),
      R"(Live { command: TimedPulse { self_id: "me", time_spec: "5m", message: ["c", "a", "b"] } })");
}

TEST(Conversion, LiveErrorPassesOutUnchanged) {
  ParseResults live = selecting("context-save", kContextSaveWithoutSelfId.build());
  const ParseResult<LiveCommands> inner = live_commands_from_results(live);
  ASSERT_FALSE(inner.has_value());

  ParseResults via_commands = live_selecting("context-save", kContextSaveWithoutSelfId.build());
  const ParseResult<Commands> middle = commands_from_results(via_commands);
  ParseResults via_cli = live_selecting("context-save", kContextSaveWithoutSelfId.build());
  const ParseResult<Cli> outer = cli_from_results(via_cli);
  ASSERT_FALSE(middle.has_value());
  ASSERT_FALSE(outer.has_value());
  for (const ParseError* e : {&inner.error(), &middle.error(), &outer.error()}) {
    EXPECT_EQ(e->kind(), ParseErrorKind::MissingArgument);
    EXPECT_EQ(e->message(), "the following required argument was not provided: self_id");
  }
}

TEST(Conversion, FormattingKeepsKindAndMessage) {
  // No argument vector reaches a conversion error through the parser, so the parse entry
  // is handed the parser's results directly: it formats the error against a fresh
  // top-level tree, with the program name taken from element 0.
  ParseResults unformatted = live_selecting("context-save", kContextSaveWithoutSelfId.build());
  const ParseResult<Cli> converted = cli_from_results(unformatted);
  ASSERT_FALSE(converted.has_value());
  const ParseError before = converted.error();

  const ParseResult<Cli> got = cli_from_parsed(
      live_selecting("context-save", kContextSaveWithoutSelfId.build()), "/usr/local/bin/corvane");
  ASSERT_FALSE(got.has_value());
  const ParseError& after = got.error();
  EXPECT_EQ(after.kind(), before.kind());
  EXPECT_EQ(after.message(), before.message());
  EXPECT_EQ(after.rendered(),
            "error: the following required argument was not provided: self_id\n"
            "\n"
            "Usage: corvane [COMMAND]\n"
            "\n"
            "For more information, try '--help'.\n");

  const ParseResult<Cli> renamed = cli_from_parsed(
      live_selecting("context-save", kContextSaveWithoutSelfId.build()), "/opt/tools/mytool");
  ASSERT_FALSE(renamed.has_value());
  EXPECT_NE(renamed.error().rendered().find("\nUsage: mytool [COMMAND]\n"), std::string::npos)
      << renamed.error().rendered();

  // A parser error passes through as it is, not rendered a second time.
  const ParseError parser_error = ParseError::make(ParseErrorKind::UnknownArgument, "as made");
  const ParseResult<Cli> passed = cli_from_parsed(parser_error, "corvane");
  ASSERT_FALSE(passed.has_value());
  EXPECT_EQ(passed.error(), parser_error);
}

TEST(ParseEntry, ProgramNameAndEmptyVector) {
  // The rendered text names the program by the file name of element 0.
  const ParseResult<Cli> renamed = parse_command_line({"/opt/tools/mytool", "foobar"});
  ASSERT_FALSE(renamed.has_value());
  EXPECT_NE(renamed.error().rendered().find("mytool [COMMAND]"), std::string::npos)
      << renamed.error().rendered();
  EXPECT_EQ(renamed.error().rendered().find("/opt/tools"), std::string::npos)
      << renamed.error().rendered();

  // No element 0 at all: the help outcome, named after the tool itself.
  const ParseResult<Cli> empty = parse_command_line(std::span<const std::string_view>());
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().kind(), ParseErrorKind::HelpOnEmpty);
  EXPECT_NE(empty.error().rendered().find("corvane [COMMAND]"), std::string::npos)
      << empty.error().rendered();
}

TEST(ParseEntry, LiveListIsNestedInLive) {
  const ParseResult<Cli> got = parse_command_line({"corvane", "live", "list"});
  ASSERT_TRUE(got.has_value());
  ASSERT_TRUE(got->command.has_value());
  const auto* live = got->command->get_if<Commands::Live>();
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(live->command.is<LiveCommands::List>());
}

}  // namespace
}  // namespace corvane

// The command tree: soundness, the declaration rules every argument follows, usage
// shapes, help listings and the name test.

#include "cli/grammar.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "argparse/help.hpp"
#include "argparse/parser.hpp"
#include "cli/parse.hpp"

namespace argparse = corvane::argparse;

namespace corvane {
namespace {

using argparse::Arg;
using argparse::Command;

// Builds the label that failure messages show: {"live", "start"} gives "corvane live start", and
// an empty path gives "corvane".
std::string path_name(const std::vector<std::string_view>& path) {
  std::string out = "corvane";
  for (std::string_view p : path) out.append(" ").append(p);
  return out;
}

// Calls `visit` for every command below the root, with its path of names.
void for_each_command(
    const Command& command, std::vector<std::string_view>& path,
    const std::function<void(const Command&, const std::vector<std::string_view>&)>& visit) {
  // The walk is depth first, a command before its own subcommands. The name is pushed before the
  // visit and popped after the children, so `path` is back to its starting state at the end. The
  // visitor gets a reference to this changing vector and must copy it to keep or extend it.
  for (const Command& sub : command.subcommands()) {
    path.push_back(sub.name);
    visit(sub, path);
    for_each_command(sub, path, visit);
    path.pop_back();
  }
}

TEST(Grammar, TreeIsSound) {
  const std::vector<std::string> problems = argparse::validate(cli_command());
  std::string all;
  // All problems are joined into one text, so a failure shows the whole list and not just that it
  // isn't empty.
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << all;
}

TEST(Grammar, TopLevelAndLiveSettings) {
  const Command root = cli_command();
  EXPECT_EQ(root.name, "corvane");
  EXPECT_EQ(root.about, "Carrier corvane messaging for Claude Code");
  EXPECT_FALSE(root.long_about.has_value());
  // Called without words, the root shows help, but a subcommand is not required of it; its usage
  // therefore reads `[COMMAND]`. `live` below sets both, and its usage reads `<COMMAND>`.
  EXPECT_TRUE(root.help_when_empty);
  EXPECT_FALSE(root.subcommand_required);
  EXPECT_TRUE(root.args.empty());
  ASSERT_TRUE(root.group.has_value());
  EXPECT_EQ(root.group->name, "Cli");
  EXPECT_TRUE(root.group->members.empty());
  // The count includes the commands that help does not list, but not the built-in `help`, which is
  // no entry of the table.
  EXPECT_EQ(root.subcommands().size(), 27u);

  // The index is the position of `live` in the top-level table. A command added or removed before
  // it moves it, and DeclarationRules uses the same index.
  const Command& live = root.subcommands()[15];
  EXPECT_EQ(live.name, "live");
  EXPECT_EQ(live.about, "Live agent subcommands");
  EXPECT_TRUE(live.subcommand_required);
  EXPECT_TRUE(live.help_when_empty);
  EXPECT_FALSE(live.hidden);
  EXPECT_TRUE(live.aliases.empty());
  EXPECT_TRUE(live.args.empty());
  ASSERT_TRUE(live.group.has_value());
  EXPECT_EQ(live.group->name, "Live");
  EXPECT_TRUE(live.group->members.empty());
  EXPECT_EQ(live.subcommands().size(), 14u);

  // The building blocks give the same tables as the tree.
  EXPECT_EQ(add_commands(Command("x")).subcommands().table(0).data(),
            root.subcommands().table(0).data());
  // data() is compared as an address, so the check is that both lists refer to the same storage. A
  // copy of the table with equal contents would fail.
  EXPECT_EQ(add_live_commands(Command("x")).subcommands().table(0).data(),
            live.subcommands().table(0).data());
}

TEST(Grammar, BuildingBlocksAppend) {
  // `names_at` pairs an index with the name expected there. The rows use it for the first and last
  // command of each appended table, which fixes both the order of the tables and the place where
  // they meet.
  struct Case {
    std::string_view name;
    Command definition;
    std::size_t count;
    std::vector<std::pair<std::size_t, std::string_view>> names_at;
  };
  // The table appended first keeps the low indexes. With live first, its 14 commands take 0 to 13
  // and the other 27 take 14 to 40; in the opposite order the 27 take 0 to 26 and live takes 27 to
  // 40.
  const Case cases[] = {
      {"commands alone", add_commands(Command("x")), 27, {{0, "setup"}, {26, "_echo-commune"}}},
      {"live alone", add_live_commands(Command("x")), 14, {{0, "start"}, {13, "amend-signoff"}}},
      {"commands after live",
       add_commands(add_live_commands(Command("x"))),
       41,
       {{0, "start"}, {13, "amend-signoff"}, {14, "setup"}, {40, "_echo-commune"}}},
      {"live after commands",
       add_live_commands(add_commands(Command("x"))),
       41,
       {{0, "setup"}, {26, "_echo-commune"}, {27, "start"}, {40, "amend-signoff"}}},
  };
  for (const Case& c : cases) {
    const argparse::SubcommandList& subs = c.definition.subcommands();
    ASSERT_EQ(subs.size(), c.count) << c.name;
    for (const auto& [index, want] : c.names_at) {
      EXPECT_EQ(subs[index].name, want) << c.name << " at " << index;
    }
    // Walking with the iterator and indexing must reach the same objects, also where one table
    // ends and the next begins. Addresses are compared because `stop`, `list` and `signoff` occur
    // twice, so equal names would not prove it.
    std::size_t walked = 0;
    for (const Command& sub : subs) {
      EXPECT_EQ(&sub, &subs[walked]) << c.name;
      ++walked;
    }
    EXPECT_EQ(walked, c.count) << c.name;
    // Both tables have `stop`, `list` and `signoff`: the tree is whole, names and all.
    const std::vector<std::string> problems = argparse::validate(c.definition);
    // Each of the three shared names is reported once, at its second use, so 41 commands give
    // three problems and a single table gives none.
    EXPECT_EQ(problems.size(), c.count == 41 ? 3u : 0u) << c.name;
    for (const std::string& p : problems) {
      EXPECT_NE(p.find("is used twice"), std::string::npos) << c.name << ": " << p;
    }
  }

  // A word from either appended table selects its command.
  const Command both = add_commands(add_live_commands(Command("x")));
  // `boot-spine` comes from the live table and `doctor` from the other. Element 0 is the program
  // name, so the command word is element 1; `id` fills the argument that `boot-spine` requires.
  for (std::vector<std::string_view> args :
       {std::vector<std::string_view>{"x", "boot-spine", "id"}, {"x", "doctor", "--fix"}}) {
    auto parsed = argparse::parse(both, args);
    ASSERT_TRUE(parsed.has_value()) << args[1];
    EXPECT_EQ(parsed.value().subcommand_name(), args[1]);
  }
}

TEST(Grammar, DeclarationRules) {
  const Command root = cli_command();
  std::vector<std::string_view> path;
  int short_names = 0;
  // The lambda runs once for each command below the root and adds to `short_names` across all of
  // them. An ASSERT inside it returns from the lambda alone, so the walk goes on with the next
  // command.
  for_each_command(root, path, [&](const Command& c, const std::vector<std::string_view>& at) {
    const std::string where = path_name(at);
    EXPECT_FALSE(c.long_about.has_value()) << where;
    EXPECT_FALSE(c.about.empty()) << where;
    // Aliases must stay out of the help texts, so none may be marked as shown.
    for (const auto& alias : c.aliases)
      EXPECT_FALSE(alias.shown) << where << " alias " << alias.name;
    // This return skips the checks of a command that has subcommands, not its children:
    // for_each_command goes down into them by itself.
    if (!c.subcommands().empty()) return;  // `live` is checked on its own

    // A command with fields has one group of all its identifiers, in order; others none.
    if (c.args.empty()) {
      EXPECT_FALSE(c.group.has_value()) << where;
    } else {
      ASSERT_TRUE(c.group.has_value()) << where;
      EXPECT_TRUE(c.group->multiple) << where;
      EXPECT_FALSE(c.group->required) << where;
      // The sizes must agree before the loop indexes both lists with the same `i`.
      ASSERT_EQ(c.group->members.size(), c.args.size()) << where;
      for (std::size_t i = 0; i < c.args.size(); ++i)
        EXPECT_EQ(c.group->members[i], c.args[i].id) << where;
    }
    // Starts anew for each command, since the rule about lists concerns the arguments of one
    // command.
    bool seen_list = false;
    for (const Arg& a : c.args) {
      const std::string arg_where = where + " " + std::string(a.id);
      // The value name must be the identifier in capitals: `self_id` gives `SELF_ID`, as the usage
      // lines show it.
      std::string upper(a.id);
      // toupper() is undefined for negative values, which a plain char can hold, hence the cast to
      // unsigned char first.
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(a.value_name, upper) << arg_where;
      // Arguments without a long name are skipped. For the others underscores become hyphens, so
      // an identifier `session_id` must have the long name `session-id`.
      if (!a.long_name.empty()) {
        std::string hyphenated(a.id);
        for (char& ch : hyphenated) ch = ch == '_' ? '-' : ch;
        EXPECT_EQ(a.long_name, hyphenated) << arg_where;
      }
      if (a.short_name != '\0') ++short_names;
      EXPECT_FALSE(a.long_help.has_value()) << arg_where;
      // A required argument never has a default; a list is the last positional.
      EXPECT_FALSE(a.required && a.default_value.has_value()) << arg_where;
      // The flag is tested before the next line sets it, so the list itself passes and just a
      // positional after it fails. An option may follow a list.
      EXPECT_FALSE(seen_list && a.is_positional()) << arg_where << " after a list";
      seen_list |= a.action == argparse::Action::Append;
    }
  });
  EXPECT_EQ(short_names, 1) << "only `live signoff --message` has a short name";
  // Index 15 is `live`, 12 is its `signoff` and 2 is the third argument there. Reordering any of
  // the three tables moves this lookup.
  const Arg& message = root.subcommands()[15].subcommands()[12].args[2];
  EXPECT_EQ(message.id, "message");
  EXPECT_EQ(message.short_name, 'm');
}

// Binary mode keeps the bytes as they are, so line ends compare exactly. A file that cannot be
// opened gives an empty string and no error, which is why the caller checks first that the page
// exists.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every help page as a user sees it (`corvane <path> --help`), against the golden page
// `corvane.<path joined by dots>.txt`: the about texts, help texts, defaults, value names
// and the order of every listing are checked where they show.
TEST(Grammar, GoldenHelpPages) {
  const std::filesystem::path golden_dir =
      std::filesystem::path(CORVANE_SOURCE_DIR) / "tests/cli/golden/help";
  std::size_t pages = 0;
  // Makes the command line and the file name from one path: {"live", "start"} runs `corvane live
  // start --help` and reads `corvane.live.start.txt`.
  const auto check_page = [&](const std::vector<std::string_view>& path) {
    std::vector<std::string_view> args{"corvane"};
    std::string file = "corvane";
    for (std::string_view name : path) {
      args.push_back(name);
      file.append(".").append(name);
    }
    args.push_back("--help");
    file += ".txt";
    // Counted before the first ASSERT, which leaves just this lambda. A page that fails is still
    // counted, so the totals at the end stay right.
    ++pages;
    const ParseResult<Cli> result = parse_command_line(args);
    // Help arrives as the error side of the result: there is no Cli to return, and the page is the
    // message of a HelpRequested error.
    ASSERT_FALSE(result.has_value()) << file;
    EXPECT_EQ(result.error().kind(), ParseErrorKind::HelpRequested) << file;
    ASSERT_TRUE(std::filesystem::exists(golden_dir / file)) << file;
    EXPECT_EQ(result.error().message(), read_file(golden_dir / file)) << file;
  };

  const Command root = cli_command();
  check_page({});
  // The built-in help command is not in the table that for_each_command walks, so its page is
  // asked for separately, here for the root and below for a command with subcommands.
  check_page({"help"});
  std::vector<std::string_view> path;
  for_each_command(root, path, [&](const Command& c, const std::vector<std::string_view>& at) {
    check_page(at);
    if (c.subcommands().empty()) return;
    // `at` is the walk's own path and const, so the extra word goes onto a copy.
    std::vector<std::string_view> help_path = at;
    help_path.push_back("help");
    check_page(help_path);
  });

  // No golden page is left over from a command that is gone.
  std::size_t files = 0;
  // Each page checked above needs an existing file, so equal counts mean that the directory holds
  // no .txt file besides them. Files with other extensions are ignored.
  for (const auto& entry : std::filesystem::directory_iterator(golden_dir)) {
    files += entry.path().extension() == ".txt" ? 1 : 0;
  }
  EXPECT_EQ(files, pages);
  // The root, its `help`, 27 top-level commands, 14 under `live`, and `live help` make 44 pages. A
  // new command changes this sum.
  EXPECT_EQ(pages, 1u + 1u + 27u + 14u + 1u);
}

TEST(Grammar, UsageShapes) {
  // `path` leaves out the program name, so the empty path stands for the root.
  struct Case {
    std::vector<std::string_view> path;
    std::string_view usage;
  };
  // Angle brackets mark what must be given and square brackets what may be left out; `...` marks a
  // list, and [OPTIONS] appears for commands that take options. Commands that help does not list
  // have a usage line too. The rows are written by hand, so a new command needs its own row.
  const Case cases[] = {
      {{}, "corvane [COMMAND]"},
      {{"setup"}, "corvane setup <ID> [MODE]"},
      {{"poll"}, "corvane poll [OPTIONS] <ID> [MODE]"},
      {{"send"}, "corvane send [OPTIONS] <TARGET> [FROM]"},
      {{"ring"}, "corvane ring <TARGET> [FROM]"},
      {{"list"}, "corvane list [OPTIONS]"},
      {{"whoami"}, "corvane whoami"},
      {{"stop"}, "corvane stop [OPTIONS] [ID]"},
      {{"cleanup-session"}, "corvane cleanup-session [SESSION_ID]"},
      {{"gsd-setup"}, "corvane gsd-setup"},
      {{"reboot"}, "corvane reboot [ID]"},
      {{"signoff"}, "corvane signoff <ID> [HAS_PSYCHE]"},
      {{"stash"}, "corvane stash <ID> [HAS_PSYCHE]"},
      {{"reply"}, "corvane reply <SENDER> [MY_ID]"},
      {{"session-resume"}, "corvane session-resume"},
      {{"plugin-session-start"}, "corvane plugin-session-start"},
      {{"live"}, "corvane live <COMMAND>"},
      {{"hook-subagent-start"}, "corvane hook-subagent-start"},
      {{"hook-subagent-stop"}, "corvane hook-subagent-stop"},
      {{"list-working"}, "corvane list-working [SELF_ID]"},
      {{"_psyche-wrapper"}, "corvane _psyche-wrapper <SELF_ID> <PERIOD> <GEN> <SESSION_NAME>"},
      {{"_spine-wrapper"}, "corvane _spine-wrapper <SPINE_ID> <TOUCH_ID>"},
      {{"_touch-wrapper"}, "corvane _touch-wrapper <SPINE_ID> <TOUCH_ID>"},
      {{"hook-check"}, "corvane hook-check"},
      {{"hook-idle"}, "corvane hook-idle"},
      {{"hook-prompt"}, "corvane hook-prompt"},
      {{"doctor"}, "corvane doctor [OPTIONS]"},
      {{"_echo-commune"}, "corvane _echo-commune <SESSION_UUID> <SELF_ID> <PSYCHE_ID>"},
      {{"live", "start"}, "corvane live start [OPTIONS] <ID>"},
      {{"live", "stop"}, "corvane live stop [OPTIONS] [ID]"},
      {{"live", "list"}, "corvane live list"},
      {{"live", "commune"}, "corvane live commune [SELF_ID]"},
      {{"live", "pulse-wait"}, "corvane live pulse-wait <SECONDS>"},
      {{"live", "list-psyches"}, "corvane live list-psyches"},
      {{"live", "context-save"}, "corvane live context-save <SELF_ID> [SUMMARY]..."},
      {{"live", "psyche-download"}, "corvane live psyche-download [SELF_ID]"},
      {{"live", "clear-psyche"}, "corvane live clear-psyche [SELF_ID]"},
      {{"live", "revive"}, "corvane live revive [OPTIONS] <ID>"},
      {{"live", "boot-spine"}, "corvane live boot-spine <ID>"},
      {{"live", "timed-pulse"}, "corvane live timed-pulse <SELF_ID> <TIME_SPEC> [MESSAGE]..."},
      {{"live", "signoff"}, "corvane live signoff [OPTIONS] <ID> [HAS_PSYCHE]"},
      {{"live", "amend-signoff"}, "corvane live amend-signoff <SELF_ID> [MESSAGE]..."},
  };
  const Command root = cli_command();
  for (const Case& c : cases) {
    // The last argument is the program name that begins the usage line; it is passed in separately
    // from the tree.
    EXPECT_EQ(argparse::usage_text(root, c.path, "corvane"), c.usage) << path_name(c.path);
  }
}

// The first words of the lines of the "Commands:" section of a help text.
std::vector<std::string> listed_commands(const std::string& help) {
  std::vector<std::string> names;
  // The newline in front ties the match to a whole heading line, so the same word inside a
  // sentence is not taken for it. A text without the heading gives an empty list.
  const std::size_t start = help.find("\nCommands:\n");
  if (start == std::string::npos) return names;
  std::size_t pos = start + std::string_view("\nCommands:\n").size();
  // Entries are indented, so the section ends at the first line that does not begin with a space,
  // such as a blank line. Each indented line counts as one command.
  while (pos < help.size() && help[pos] == ' ') {
    const std::size_t end = help.find('\n', pos);
    // On a last line without a newline `end` is npos; the length is then larger than what is left,
    // and substr() takes the rest of the text.
    const std::string line = help.substr(pos, end - pos);
    const std::size_t first = line.find_first_not_of(' ');
    // Takes the text from the first non-space up to the next space: "  setup  Some text" gives
    // "setup". A name with nothing after it is taken whole, again through npos.
    names.push_back(line.substr(first, line.find(' ', first) - first));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return names;
}

TEST(Grammar, HelpListsShownCommandsInOrder) {
  // These are 15 of the 27 commands, in table order, followed by the built-in `help`. The
  // comparison is exact, so a hidden command that became listed would fail here too.
  const std::vector<std::string> top = {
      "setup",     "poll",         "send",           "ring",
      "list",      "whoami",       "stop",           "cleanup-session",
      "gsd-setup", "reboot",       "session-resume", "plugin-session-start",
      "live",      "list-working", "doctor",         "help"};
  const std::vector<std::string> live = {
      "start",        "stop",          "list",         "commune",
      "pulse-wait",   "list-psyches",  "context-save", "psyche-download",
      "clear-psyche", "revive",        "boot-spine",   "timed-pulse",
      "signoff",      "amend-signoff", "help"};

  // As the parse entry hands it out, and as the help renderer makes it.
  const ParseResult<Cli> top_help = parse_command_line({"corvane", "--help"});
  // The ASSERT is needed because error() is read next, and a result that holds a value has no
  // error to read.
  ASSERT_FALSE(top_help.has_value());
  EXPECT_EQ(listed_commands(top_help.error().message()), top) << top_help.error().message();
  const ParseResult<Cli> on_empty = parse_command_line({"corvane"});
  ASSERT_FALSE(on_empty.has_value());
  EXPECT_EQ(listed_commands(on_empty.error().message()), top) << on_empty.error().message();
  for (std::string_view hidden :
       {"deliver", "ask", "signoff", "stash", "reply", "hook-check", "_echo-commune"}) {
    // The search uses the shape of an entry: two spaces, the name, a space. A word such as `ask`
    // within a description has one space before it and does not match.
    EXPECT_EQ(top_help.error().message().find(std::string("  ") + std::string(hidden) + " "),
              std::string::npos)
        << hidden;
  }

  const ParseResult<Cli> live_help = parse_command_line({"corvane", "live"});
  ASSERT_FALSE(live_help.has_value());
  EXPECT_EQ(listed_commands(live_help.error().message()), live) << live_help.error().message();
  const std::vector<std::string_view> live_path{"live"};
  // Renders the page straight from the tree, without a parse. It must list the same commands as
  // `corvane live` given no further word.
  EXPECT_EQ(listed_commands(argparse::help_text(cli_command(), live_path, "corvane")), live);
}

TEST(Grammar, IsCommandName) {
  const Command root = cli_command();
  // Names that help does not list must be accepted as well, so the loop runs over the whole table.
  for (const Command& c : root.subcommands()) EXPECT_TRUE(is_command_name(c.name)) << c.name;
  // The test must match a whole name exactly. The rejected words are aliases, the built-in help,
  // another case, nothing, a shortened and a lengthened `poll`, a trailing space, names found just
  // under `live`, and a name without its leading underscore.
  for (std::string_view name : {"deliver", "ask", "help", "Setup", "", "pol", "polls", "setup ",
                                "start", "amend-signoff", "psyche-wrapper"}) {
    EXPECT_FALSE(is_command_name(name)) << "'" << name << "'";
  }
  EXPECT_TRUE(is_command_name("_psyche-wrapper"));
  EXPECT_TRUE(is_command_name("hook-idle"));
}

}  // namespace
}  // namespace corvane

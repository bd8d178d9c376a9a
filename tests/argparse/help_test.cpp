// Help pages and usage lines of the test grammar, as golden texts.

#include "argparse/help.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "argparse/parser.hpp"
#include "test_grammar.hpp"

namespace argparse = corvane::argparse;

namespace {

using argparse::ParseErrorKind;

// The help a user gets for `words` (after the program name "depot").
std::string help_for(std::vector<std::string_view> words) {
  words.insert(words.begin(), "depot");
  auto result = argparse::parse(depot::root, words);
  // Neither this marker nor the bracketed error below can equal a golden page, so a failed
  // comparison prints what happened instead of help.
  if (result.has_value()) return "<parsed>";
  const auto kind = result.error().kind();
  if (kind != ParseErrorKind::HelpRequested && kind != ParseErrorKind::HelpOnEmpty) {
    return "<" + std::string(argparse::to_string(kind)) + ": " + result.error().message() + ">";
  }
  // Help is printed bare: no `error: ` in front and no usage or hint added after it.
  EXPECT_EQ(result.error().rendered(), result.error().message());
  return result.error().message();
}

// The hidden `ghost` command and the alias `put` must stay out of this list.
constexpr std::string_view root_help =
    "Keeps parcels\n"
    "\n"
    "Usage: depot [COMMAND]\n"
    "\n"
    "Commands:\n"
    "  store  Store a parcel\n"
    "  notes  Write notes about an owner\n"
    "  pick   Pick exactly one side\n"
    "  crate  Crate commands\n"
    "  help   Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

// An option without a short name is indented six columns, two plus the width of `-l, `, so that
// the long names line up. `--count` has no help, and its line ends without padding.
constexpr std::string_view store_help =
    "Store a parcel\n"
    "\n"
    "Usage: depot store [OPTIONS] <NAME> [SHELF]\n"
    "\n"
    "Arguments:\n"
    "  <NAME>   Parcel name\n"
    "  [SHELF]  [default: main]\n"
    "\n"
    "Options:\n"
    "      --fragile          Handle with care\n"
    "      --weight <WEIGHT>  Weight in grams [default: 1]\n"
    "  -l, --label <LABEL>    Label to print\n"
    "      --count <COUNT>\n"
    "  -h, --help             Print help\n";

// The page opens with the two-line text, while the list in `root_help` shows the shorter `Crate
// commands`.
constexpr std::string_view crate_help =
    "Crate commands.\n"
    "Every crate has an ID.\n"
    "\n"
    "Usage: depot crate [OPTIONS] <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  open  Open a crate\n"
    "  seal  Seal one crate or all\n"
    "  help  Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "      --dry-run  Only say what would happen\n"
    "  -h, --help     Print help\n";

// The help column counts entries that have no help themselves: `--limit <LIMIT>` ends at column
// 21, so with a gap of two `Print help` starts after 23 columns.
constexpr std::string_view open_help =
    "Open a crate\n"
    "\n"
    "Usage: depot crate open [OPTIONS] <ID>\n"
    "\n"
    "Arguments:\n"
    "  <ID>\n"
    "\n"
    "Options:\n"
    "      --limit <LIMIT>\n"
    "  -h, --help           Print help\n";

// `--help` alone does not put `[OPTIONS]` into the usage line.
constexpr std::string_view notes_help =
    "Write notes about an owner\n"
    "\n"
    "Usage: depot notes <OWNER> [TEXT]...\n"
    "\n"
    "Arguments:\n"
    "  <OWNER>\n"
    "  [TEXT]...\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

constexpr std::string_view help_help =
    "Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Usage: depot help [COMMAND]...\n"
    "\n"
    "Arguments:\n"
    "  [COMMAND]...  Print help for the subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

TEST(Help, TopLevelListsShownCommandsThenHelp) {
  EXPECT_EQ(help_for({}), root_help);
  EXPECT_EQ(help_for({"-h"}), root_help);
  EXPECT_EQ(help_for({"--help"}), root_help);
  EXPECT_EQ(help_for({"help"}), root_help);
}

// `<NAME>` is required but not given here, so a request for help has to win over the check for
// missing arguments.
TEST(Help, OptionsWithDefaultsShortNamesAndAlignment) {
  EXPECT_EQ(help_for({"store", "--help"}), store_help);
  EXPECT_EQ(help_for({"put", "-h"}), store_help);  // an alias shows its command's help
  EXPECT_EQ(help_for({"help", "store"}), store_help);
}

// Bare `crate` shows help, although its subcommand is required; once another word such as
// `--dry-run` is given, the missing subcommand is an error instead.
TEST(Help, LongAboutAndRequiredSubcommandLevel) {
  EXPECT_EQ(help_for({"crate"}), crate_help);
  EXPECT_EQ(help_for({"crate", "-h"}), crate_help);
  EXPECT_EQ(help_for({"help", "crate"}), crate_help);
}

// The word `help` takes names relative to the level where it stands, yet the usage line shows the
// full path by each route.
TEST(Help, NestedSubcommandByEveryRoute) {
  EXPECT_EQ(help_for({"crate", "open", "--help"}), open_help);
  EXPECT_EQ(help_for({"help", "crate", "open"}), open_help);
  EXPECT_EQ(help_for({"crate", "help", "open"}), open_help);
}

TEST(Help, ListPositional) { EXPECT_EQ(help_for({"notes", "--help"}), notes_help); }

TEST(Help, TheHelpSubcommandItself) {
  EXPECT_EQ(help_for({"help", "help"}), help_help);
  EXPECT_EQ(help_for({"help", "--help"}), help_help);
}

TEST(Help, HiddenCommandStillHasItsOwnHelp) {
  EXPECT_EQ(help_for({"ghost", "-h"}),
            "Hidden: never listed\n\nUsage: depot ghost\n\nOptions:\n  -h, --help  Print help\n");
}

TEST(Help, NoLineEndsInWhitespace) {
  // Every page the grammar has, as the code renders it, down every level and through
  // the built-in help.
  const auto ends_in_blank = [](const std::string& page) {
    // An empty page or one without a final newline fails too. That also catches the bracketed
    // markers of `help_for`, which end in `>`.
    return page.find(" \n") != std::string::npos || page.find("\t\n") != std::string::npos ||
           page.empty() || page.back() != '\n';
  };
  // Paths still to visit, beginning with the empty path of the root. Each one taken off is
  // rendered, then replaced by the paths of its subcommands.
  std::vector<std::vector<std::string_view>> pending{{}};
  std::size_t pages = 0;
  while (!pending.empty()) {
    // This has to be a copy, because `pop_back` destroys the element.
    const std::vector<std::string_view> path = pending.back();
    pending.pop_back();
    const std::string page = help_for([&] {
      std::vector<std::string_view> words = path;
      words.push_back("--help");
      return words;
    }());
    ++pages;
    EXPECT_FALSE(ends_in_blank(page)) << page;
    // The built-in help has no subcommands to descend into.
    if (!path.empty() && path.back() == "help") continue;
    const argparse::Command* command = &depot::root;
    for (std::string_view name : path) {
      for (const argparse::Command& sub : command->subcommands()) {
        // The range of the inner loop was fixed when it began, so changing `command` here only
        // affects the next name of the path.
        if (sub.name == name) command = &sub;
      }
    }
    // The built-in `help` is no entry of `subcommands()`, so its path is added by hand, and only
    // at levels that have subcommands.
    if (!command->subcommands().empty()) {
      std::vector<std::string_view> to_help = path;
      to_help.push_back("help");
      pending.push_back(to_help);
    }
    for (const argparse::Command& sub : command->subcommands()) {
      std::vector<std::string_view> next = path;
      next.push_back(sub.name);
      pending.push_back(next);
    }
  }
  // Root, store, notes, pick, ghost, crate, crate open, crate seal and the two help pages make
  // ten. The bound keeps a walk that stops early from passing.
  EXPECT_GE(pages, 10u);
  // A help text with an empty line and trailing blanks, continuing under its column.
  static constexpr argparse::Arg args[] = {
      argparse::Arg::flag("x", "x", "X").with_help("first  \n\nsecond"),
  };
  static constexpr auto cmd = argparse::Command("t").with_args(args);
  // Blanks before a line break are dropped and the empty line gets no padding. `second` is
  // indented 14 columns: two, ten for `-h, --help`, and a gap of two.
  EXPECT_EQ(argparse::help_text(cmd, {}, "t"),
            "Usage: t [OPTIONS]\n"
            "\n"
            "Options:\n"
            "      --x     first\n"
            "\n"
            "              second\n"
            "  -h, --help  Print help\n");
}

TEST(Usage, Shapes) {
  using Path = std::vector<std::string_view>;
  const auto usage = [](Path path, std::string_view bin = "depot") {
    return argparse::usage_text(depot::root, path, bin);
  };
  EXPECT_EQ(usage({}), "depot [COMMAND]");
  EXPECT_EQ(usage({"store"}), "depot store [OPTIONS] <NAME> [SHELF]");
  // An alias in the path is replaced by the command's own name.
  EXPECT_EQ(usage({"put"}), "depot store [OPTIONS] <NAME> [SHELF]");
  EXPECT_EQ(usage({"notes"}), "depot notes <OWNER> [TEXT]...");
  // One of `--left` and `--right` must be given, but the usage line shows them only as
  // `[OPTIONS]`.
  EXPECT_EQ(usage({"pick"}), "depot pick [OPTIONS]");
  EXPECT_EQ(usage({"ghost"}), "depot ghost");
  EXPECT_EQ(usage({"crate"}), "depot crate [OPTIONS] <COMMAND>");
  EXPECT_EQ(usage({"crate", "seal"}), "depot crate seal [OPTIONS] [ID]");
  EXPECT_EQ(usage({"help"}), "depot help [COMMAND]...");
  EXPECT_EQ(usage({}, ""), "depot [COMMAND]");  // no program name: the root's name
}

TEST(Usage, ProgramNameIsTheFileNameOfElementZero) {
  EXPECT_EQ(argparse::program_name("build/bin/corvane"), "corvane");
  EXPECT_EQ(argparse::program_name("corvane"), "corvane");
  EXPECT_EQ(argparse::program_name("/"), "");

  // Unlike `help_for`, this adds no program name, so that each case controls element zero or
  // leaves it out. If the text held no usage line, `substr` would throw and fail the test.
  const auto usage_line_of = [](std::vector<std::string_view> args) {
    auto result = argparse::parse(depot::root, args);
    if (result.has_value()) return std::string("<parsed>");
    const std::string& text = result.error().rendered();
    const std::size_t at = text.find("Usage: ");
    return text.substr(at, text.find('\n', at) - at);
  };
  // The digit in `dep0t` tells the name taken from element zero apart from the root's own name.
  EXPECT_EQ(usage_line_of({"/opt/x/dep0t", "nope"}), "Usage: dep0t [COMMAND]");
  // An empty name, a missing element and a path ending in a slash all leave no file name, and the
  // root's name steps in.
  EXPECT_EQ(usage_line_of({"", "nope"}), "Usage: depot [COMMAND]");
  EXPECT_EQ(usage_line_of({}), "Usage: depot [COMMAND]");
  EXPECT_EQ(usage_line_of({"bin/"}), "Usage: depot [COMMAND]");
  // A program name is shown printable, whatever its bytes.
  EXPECT_EQ(usage_line_of({"a\x1b[2Jb", "nope"}), "Usage: a\\x1B[2Jb [COMMAND]");
  // It is not quoted, so apostrophes and backslashes stay as they are.
  EXPECT_EQ(usage_line_of({"/opt/it's", "nope"}), "Usage: it's [COMMAND]");
  // Only the forward slash separates directories, so this word is kept whole.
  EXPECT_EQ(usage_line_of({"C:\\dep\\ot", "nope"}), "Usage: C:\\dep\\ot [COMMAND]");
  // C2 85 is a well-formed U+0085 and is shown by its code point; FF can never occur in UTF-8 and
  // is shown as a byte.
  EXPECT_EQ(usage_line_of({"d\xC2\x85p\xFF", "nope"}), "Usage: d\\u{85}p\\xFF [COMMAND]");
}

}  // namespace

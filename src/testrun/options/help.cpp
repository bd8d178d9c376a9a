/*
 * Builds the help screen as plain text from the option table, the format table and two blocks of
 * fixed text. help_text walks the listed options and gets the rows of each from option_help_rows,
 * which assembles the names part and passes it with the help source to layout_rows. That function
 * has wrap_help re-flow the source and then joins the two columns. The attribute section goes
 * through the same layout, while the paragraphs are appended as written. Nothing is cached, so
 * each call lays the text out anew.
 */
#include "testrun/options/help.hpp"

#include "testrun/reporters/format_table.hpp"

namespace corvane::testrun {
namespace {

// Rows count bytes from the left edge: the names part fills the first 24 and help text starts
// after them, so a full row is at most 78 wide unless a single long word or names part overruns
// it.
constexpr std::size_t help_column = 24;
constexpr std::size_t help_width = 54;

// Appended without passing through wrap_help, so these line breaks reach the screen unchanged and
// an edited line has to be re-broken by hand.
constexpr std::string_view paragraphs =
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n";

// A source file declares cases through descriptor fields, so those fields are the
// markers this section explains; each entry is laid out like an option row.
struct Attribute {
  std::string_view marker;
  std::string_view meaning;
};

constexpr Attribute attributes[] = {
    {"CaseDescriptor{.name, .body}",
     "Declares a case: one registry entry handed to run_suite; the body passes by "
     "returning and fails through testrun::fail"},
    {"(no marker)",
     "Benchmarks: this runner has none; every registered case is a test, whatever its .kind"},
    {".expected_failure",
     "Mode::Yes: the case passes only when its body fails; Mode::YesWithMessage also "
     "needs .message in the failure message"},
    {".ignored = true",
     "Reports the case as ignored without running it, unless --ignored or "
     "--include-ignored is given; .ignore_message says why"},
};

// The returned views point into the caller's text, so that text has to outlive them. A newline is
// not a separator here, because wrap_help has already cut the source at newlines.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t\r", start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// Each source line of the help re-flowed on its own, so that the line breaks the
// author wrote (the value lists of --color and --format) survive.
std::vector<std::string> wrap_help(std::string_view help) {
  std::vector<std::string> rows;
  std::size_t at = 0;
  // The test is <= so that the pass at help.size() is still legal; it finds an empty line and adds
  // no row. Blank source lines vanish the same way, and empty help gives an empty vector.
  while (at <= help.size()) {
    std::size_t end = help.find('\n', at);
    if (end == std::string_view::npos) end = help.size();
    std::string row;
    for (const std::string_view word : words_of(help.substr(at, end - at))) {
      // The 1 is the joining space: after a 50-byte row a 3-byte word makes 54 and stays, a 4-byte
      // word makes 55 and starts a new row. A word longer than the width is kept whole on a row of
      // its own.
      if (!row.empty() && row.size() + 1 + word.size() > help_width) {
        rows.push_back(std::move(row));
        // A moved-from string has unspecified contents, so it is emptied before the next words are
        // added.
        row.clear();
      }
      if (!row.empty()) row += ' ';
      row += word;
    }
    if (!row.empty()) rows.push_back(std::move(row));
    at = end + 1;
  }
  return rows;
}

// The names part first, then the help re-flowed beside it or below it.
std::vector<std::string> layout_rows(std::string names, std::string_view help_source) {
  const std::string indent(help_column, ' ');
  std::vector<std::string> rows;
  const std::vector<std::string> help = wrap_help(help_source);
  std::size_t first_help = 0;
  // Strictly less, so at least one space separates the columns: "    -Z unstable-options" is 23
  // bytes and shares its row with the help, while "--test-threads n_threads" comes to 32 with its
  // indent and sends all its help to the rows below.
  if (names.size() < help_column) {
    names.resize(help_column, ' ');
    if (!help.empty()) names += help.front();
    first_help = 1;
  }
  rows.push_back(std::move(names));
  for (std::size_t i = first_help; i < help.size(); ++i) rows.push_back(indent + help[i]);
  return rows;
}

// The format table's names as the argument ("pretty|terse|json|junit") and each one's
// meaning as a line of help after the option's own, the last without a semicolon.
std::string format_argument() {
  std::string argument;
  for (const FormatEntry& format : format_table()) {
    if (!argument.empty()) argument += '|';
    argument += format.name;
  }
  return argument;
}

// Puts each format on its own source line, since wrap_help keeps newlines as row breaks.
std::string format_help(std::string_view head) {
  std::string help(head);
  const std::span<const FormatEntry> formats = format_table();
  for (std::size_t i = 0; i < formats.size(); ++i) {
    help += '\n';
    help += formats[i].name;
    help += " = ";
    help += formats[i].meaning;
    if (i + 1 < formats.size()) help += ';';
  }
  return help;
}

}  // namespace

std::vector<std::string> option_help_rows(const OptionSpec& entry) {
  std::string names = "    ";
  if (entry.short_name != '\0') {
    names += '-';
    names += entry.short_name;
    names += entry.long_name.empty() ? " " : ", ";
  } else {
    // Four spaces stand in for the width of "-h, ", so long names line up whether or not there is
    // a short one.
    names += "    ";
  }
  if (!entry.long_name.empty()) {
    names += "--";
    names += entry.long_name;
    names += ' ';
  }
  if (entry.values_are_formats) {
    names += format_argument();
    // format_help returns a temporary that lives until this statement ends; that is long enough
    // because layout_rows returns strings that own their text.
    return layout_rows(std::move(names), format_help(entry.help));
  }
  names += entry.argument;
  return layout_rows(std::move(names), entry.help);
}

std::string help_text(std::string_view program) {
  std::string text = "Usage: ";
  text += program;
  text += " [OPTIONS] [FILTERS...]\n\nOptions:\n";
  for (const OptionSpec& entry : option_table()) {
    if (!entry.listed) continue;
    for (const std::string& row : option_help_rows(entry)) {
      text += row;
      text += '\n';
    }
  }
  // The last option row already ended its line, so these two newlines show as two blank lines.
  text += "\n\n";
  text += paragraphs;
  text += "\nTest Attributes:\n";
  for (const Attribute& attribute : attributes) {
    for (const std::string& row :
         layout_rows("    " + std::string(attribute.marker), attribute.meaning)) {
      text += row;
      text += '\n';
    }
  }
  return text;
}

}  // namespace corvane::testrun

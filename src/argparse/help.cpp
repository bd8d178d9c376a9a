/*
 * Renders usage lines and help pages from command definitions. The public usage_text and help_text
 * first walk the given path down from the root with resolve, then hand the command reached and its
 * primary names to the detail functions. There help_page collects rows for each section,
 * append_section pads a section to its own column width, and a last pass strips trailing blanks
 * from the finished page. Both kinds of text get their usage line from append_usage_line, so the
 * two cannot drift apart.
 */
#include "argparse/help.hpp"

#include <algorithm>
#include <vector>

#include "argparse/arg_text.hpp"
#include "argparse/builtin.hpp"
#include "argparse/help_layout.hpp"
#include "argparse/lookup.hpp"
#include "argparse/quote.hpp"

namespace corvane::argparse {

namespace detail {

namespace {

struct Row {
  std::string name;
  std::string help;
};

// Columns line up by characters, not bytes, so that a non-ASCII name does not push
// its neighbours' help texts out of line.
std::size_t width_of(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "é" (0xC3
    // 0xA9) has width 1.
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++n;
  }
  return n;
}

// A long_help that is present replaces help even when it is empty. The default is added just for
// arguments that take a value: "Seconds to wait" with default "30" reads "Seconds to wait
// [default: 30]".
std::string help_with_default(const Arg& arg) {
  std::string help(arg.long_help ? *arg.long_help : arg.help);
  if (arg.default_value && arg.takes_value()) {
    if (!help.empty()) help += ' ';
    help += "[default: ";
    help += *arg.default_value;
    help += ']';
  }
  return help;
}

void append_section(std::string& out, std::string_view title, const std::vector<Row>& rows) {
  if (rows.empty()) return;
  out += '\n';
  out += title;
  out += ":\n";
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, width_of(row.name));
  // Two blanks of indent, the widest name and a gap of two: with a widest name of 10, help texts
  // start after 14 characters, and a name of 4 is followed by 8 blanks to get there.
  const std::string continuation(2 + width + 2, ' ');
  for (const Row& row : rows) {
    out += "  ";
    out += row.name;
    if (!row.help.empty()) {
      out.append(width - width_of(row.name) + 2, ' ');
      // A help text of several lines continues under its first line.
      std::string_view help = row.help;
      for (std::size_t nl; (nl = help.find('\n')) != std::string_view::npos;) {
        out += help.substr(0, nl);
        out += '\n';
        help.remove_prefix(nl + 1);
        // A blank line inside the text gets no indent, nor does the end of a text that closes with
        // a newline.
        if (!help.empty() && help.front() != '\n') out += continuation;
      }
      out += help;
    }
    out += '\n';
  }
}

// Cuts spaces and tabs before each newline and at the very end but keeps the newlines themselves,
// so "ab  \n" becomes "ab\n" and empty lines stay.
std::string without_trailing_blanks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    std::size_t end = text.find('\n', line_start);
    const bool has_newline = end != std::string::npos;
    if (!has_newline) end = text.size();
    std::size_t last = end;
    while (last > line_start && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    out.append(text, line_start, last - line_start);
    if (has_newline) out += '\n';
    line_start = end + 1;
  }
  return out;
}

}  // namespace

std::string usage_line(const Command& command, std::string_view bin_name,
                       std::span<const std::string_view> path) {
  std::string out;
  append_usage_line(out, command, bin_name, path);
  return out;
}

void append_usage_line(std::string& out, const Command& command, std::string_view bin_name,
                       std::span<const std::string_view> path) {
  append_shown_unquoted(out, bin_name);
  // Path names are appended as they are, unlike bin_name, so they should come from the
  // definitions, as those from resolve do.
  for (std::string_view name : path) {
    out += ' ';
    out += name;
  }
  if (has_options(command)) out += " [OPTIONS]";
  for (const Arg& arg : command.args) {
    if (!arg.is_positional()) continue;
    out += ' ';
    out += usage_form(arg);
  }
  if (!command.subcommands().empty()) {
    out += command.subcommand_required ? " <COMMAND>" : " [COMMAND]";
  }
}

std::string help_page(const Command& command, std::string_view bin_name,
                      std::span<const std::string_view> path) {
  std::string out;
  const std::string_view about = command.long_about ? *command.long_about : command.about;
  if (!about.empty()) {
    out += about;
    out += "\n\n";
  }
  out += "Usage: ";
  append_usage_line(out, command, bin_name, path);
  out += '\n';

  std::vector<Row> arguments;
  std::vector<Row> options;
  for (const Arg& arg : command.args) {
    if (arg.is_positional()) {
      arguments.push_back({usage_form(arg), help_with_default(arg)});
    } else {
      // Long-only entries are indented so that every long name lines up after "-h, ".
      std::string name = arg.short_name == '\0' ? "    " : "";
      name += display_name(arg);
      options.push_back({std::move(name), help_with_default(arg)});
    }
  }
  // The built-in flag is not declared in command.args, so it is added here, after the declared
  // options; the Options section is therefore never empty.
  options.push_back({display_name(help_flag), std::string(help_flag.help)});

  std::vector<Row> commands;
  if (!command.subcommands().empty()) {
    const SubcommandList& subcommands = command.subcommands();
    for (std::size_t t = 0; t < subcommands.table_count(); ++t) {
      for (const Command& sub : subcommands.table(t)) {
        if (sub.hidden) continue;
        std::string about_text(sub.about);
        std::string shown_aliases;
        for (const Alias& alias : sub.aliases) {
          if (!alias.shown) continue;
          shown_aliases += shown_aliases.empty() ? "" : ", ";
          shown_aliases += alias.name;
        }
        if (!shown_aliases.empty()) {
          about_text += about_text.empty() ? "[aliases: " : " [aliases: ";
          about_text += shown_aliases;
          about_text += ']';
        }
        commands.push_back({std::string(sub.name), std::move(about_text)});
      }
    }
    // A command whose subcommands are all hidden still gets a Commands section, holding this row
    // alone.
    commands.push_back({std::string(help_command.name), std::string(help_command.about)});
  }

  append_section(out, "Arguments", arguments);
  append_section(out, "Commands", commands);
  append_section(out, "Options", options);
  return without_trailing_blanks(out);
}

}  // namespace detail

namespace {

// The command is never null, since the walk starts at the root. The names are views into the
// definitions, which must outlive this.
struct Resolved {
  const Command* command;
  std::vector<std::string_view> names;
};

// Follows `path` from `root` as far as its names lead, recording primary names.
Resolved resolve(const Command& root, std::span<const std::string_view> path) {
  Resolved r{&root, {}};
  r.names.reserve(path.size());
  for (std::string_view name : path) {
    const Command* sub = detail::find_subcommand(*r.command, name);
    // Later names are not tried once one fails: if "live" is found but "nope" is not, the path
    // "live", "nope", "start" ends at "live".
    if (sub == nullptr) break;
    r.command = sub;
    r.names.push_back(sub->name);
  }
  return r;
}

std::string_view or_root_name(const Command& root, std::string_view bin_name) {
  return bin_name.empty() ? root.name : bin_name;
}

}  // namespace

std::string usage_text(const Command& root, std::span<const std::string_view> path,
                       std::string_view bin_name) {
  const Resolved r = resolve(root, path);
  return detail::usage_line(*r.command, or_root_name(root, bin_name), r.names);
}

std::string help_text(const Command& root, std::span<const std::string_view> path,
                      std::string_view bin_name) {
  const Resolved r = resolve(root, path);
  return detail::help_page(*r.command, or_root_name(root, bin_name), r.names);
}

}  // namespace corvane::argparse

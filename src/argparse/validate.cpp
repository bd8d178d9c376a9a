/*
 * Checks a tree of command definitions and returns the problems as text, each led by the path of
 * the command it belongs to; an empty result means none was found. validate walks the tree and
 * hands one command at a time to a Checker, which looks at the subcommand names, then the
 * arguments, then the group. A problem does not stop the walk, so one run can report several.
 * Names are compared only within one command, so two commands may declare the same option.
 */
#include <string>
#include <vector>

#include "argparse/builtin.hpp"
#include "argparse/lookup.hpp"
#include "argparse/parser.hpp"
#include "argparse/value_reader.hpp"

namespace corvane::argparse {

namespace {

// Linear search of the first n items. Callers pass the full size before they add the new item, so
// a name is not compared with itself.
template <class T, class Key>
bool appears_before(const std::vector<T>& items, std::size_t n, Key key) {
  for (std::size_t i = 0; i < n; ++i) {
    if (items[i] == key) return true;
  }
  return false;
}

class Checker {
 public:
  explicit Checker(std::vector<std::string>& out) : out_(out) {}

  void check_command(const Command& cmd, const std::string& path) {
    // report reads the path through this pointer, so it is set before the first check; the string
    // has to live only as long as this call.
    path_ = &path;
    check_subcommand_names(cmd);
    check_args(cmd);
    check_group(cmd);
  }

 private:
  void report(const std::string& problem) { out_.push_back(*path_ + ": " + problem); }
  void report_arg(const Arg& arg, const std::string& problem) {
    report("argument '" + std::string(arg.id) + "': " + problem);
  }

  void check_subcommand_names(const Command& cmd) {
    std::vector<std::string_view> names;
    // Names and aliases go through one list, so an alias equal to a sibling's name, or to its own
    // command's, counts as used twice. The empty test comes first because front() needs a
    // character.
    const auto add = [&](std::string_view name) {
      if (name.empty()) {
        report("a subcommand has an empty name");
      } else if (name.front() == '-') {
        report("subcommand name '" + std::string(name) + "' begins with '-'");
      } else if (name == detail::help_command.name) {
        report("subcommand name 'help' clashes with the built-in help subcommand");
      } else if (appears_before(names, names.size(), name)) {
        report("subcommand name '" + std::string(name) + "' is used twice");
      }
      // Refused names are recorded as well; three uses of one name give two reports.
      names.push_back(name);
    };
    if (cmd.subcommands().overflowed()) {
      report("more than " + std::to_string(SubcommandList::max_tables) +
             " subcommand tables were appended; the later ones are left out");
    }
    for (const Command& sub : cmd.subcommands()) {
      add(sub.name);
      for (const Alias& alias : sub.aliases) add(alias.name);
    }
  }

  void check_args(const Command& cmd) {
    std::vector<std::string_view> ids, longs;
    std::vector<char> shorts;
    bool seen_optional_positional = false;
    bool seen_list = false;
    for (const Arg& arg : cmd.args) {
      if (appears_before(ids, ids.size(), arg.id)) {
        report("identifier '" + std::string(arg.id) + "' is declared twice");
      }
      ids.push_back(arg.id);
      check_names(arg, longs, shorts);
      check_kind(arg);

      // Options may stand anywhere among the positionals, so they skip the order checks.
      if (!arg.is_positional()) continue;
      // Both flags are updated after these tests, so an argument is judged only by those before
      // it: with optional A and then required B, B is reported, and a list does not report itself.
      if (seen_list) report_arg(arg, "follows a list, which must be the last positional argument");
      if (arg.required && seen_optional_positional) {
        report_arg(arg, "a required positional argument follows an optional one");
      }
      seen_optional_positional = seen_optional_positional || !arg.required;
      seen_list = seen_list || detail::is_list(arg);
    }
  }

  void check_names(const Arg& arg, std::vector<std::string_view>& longs,
                   std::vector<char>& shorts) {
    if (!arg.long_name.empty()) {
      const std::string shown = "'--" + std::string(arg.long_name) + "'";
      // classify cuts a long option at its first '=', so a name declared as "a=b" would arrive as
      // "a" with the value "b" and never match.
      if (arg.long_name.front() == '-' || arg.long_name.find('=') != std::string_view::npos) {
        report_arg(arg, "long name " + shown + " must not begin with '-' or contain '='");
      } else if (arg.long_name == detail::help_long_name) {
        report_arg(arg, "long name " + shown + " clashes with the built-in help flag");
      } else if (appears_before(longs, longs.size(), arg.long_name)) {
        report_arg(arg, "long name " + shown + " is declared twice");
      }
      longs.push_back(arg.long_name);
    }
    if (arg.short_name != '\0') {
      const char c = arg.short_name;
      const std::string shown = std::string("'-") + c + "'";
      // Bytes above 127 are refused whether char is signed or not: they compare either as
      // negative, hence below ' ', or as above '~'.
      if (c <= ' ' || c > '~' || c == '-' || c == '=') {
        report_arg(arg, "a short name must be a printable ASCII character other than '-' and '='");
      } else if (c == detail::help_short_name) {
        report_arg(arg, "short name " + shown + " clashes with the built-in help flag");
      } else if (appears_before(shorts, shorts.size(), c)) {
        report_arg(arg, "short name " + shown + " is declared twice");
      }
      shorts.push_back(c);
    }
  }

  void check_kind(const Arg& arg) {
    // A flag returns early because the checks further down concern values. The tests are
    // independent, so a required flag with a default gets two reports.
    if (arg.action == Action::SetTrue) {
      if (arg.type != ValueType::Bool) report_arg(arg, "a flag must have the value type Bool");
      if (arg.default_value) report_arg(arg, "a flag cannot have a default value");
      if (arg.required) report_arg(arg, "a flag cannot be required");
      if (arg.is_positional()) report_arg(arg, "a flag needs a long or a short name");
      return;
    }
    if (arg.value_name.empty()) report_arg(arg, "takes values but has no value name");
    if (arg.count.max == 0) report_arg(arg, "takes values but its maximum count is 0");
    if (arg.count.min > arg.count.max) report_arg(arg, "its minimum count is above its maximum");
    if (arg.default_value) {
      if (arg.required) report_arg(arg, "is required and has a default value");
      // The default goes through the value reader, so a U32 default of "4294967296" is reported
      // with the reader's out-of-range text.
      const detail::ValueReading r = detail::read_value(arg.type, *arg.default_value);
      if (r.problem != detail::ValueProblem::None) {
        report_arg(arg, "default '" + std::string(*arg.default_value) + "' does not read as " +
                            std::string(to_string(arg.type)) + ": " +
                            std::string(detail::problem_text(r.problem)));
      }
    }
  }

  void check_group(const Command& cmd) {
    if (!cmd.group) return;
    for (std::string_view member : cmd.group->members) {
      bool declared = false;
      // Members are matched against the identifiers of this command's own arguments, not against
      // option names.
      for (const Arg& arg : cmd.args) declared = declared || arg.id == member;
      if (!declared) {
        report("group '" + std::string(cmd.group->name) + "': member '" + std::string(member) +
               "' is not declared");
      }
    }
  }

  std::vector<std::string>& out_;
  const std::string* path_ = nullptr;
};

// One visit of a command. A command reachable by two routes gets a node, and so a path, for each.
struct Node {
  const Command* command;
  std::size_t parent;  // index into the node list; npos for the root
  std::string path;
};

}  // namespace

std::vector<std::string> validate(const Command& root) {
  std::vector<std::string> problems;
  Checker checker(problems);
  constexpr std::size_t none = static_cast<std::size_t>(-1);

  // Depth first, in declaration order, with an explicit stack: a tree that (wrongly)
  // contains itself is reported, not followed.
  std::vector<Node> nodes{{&root, none, std::string(root.name)}};
  std::vector<std::size_t> pending{0};
  while (!pending.empty()) {
    const std::size_t current = pending.back();
    pending.pop_back();
    checker.check_command(*nodes[current].command, nodes[current].path);

    const auto& subs = nodes[current].command->subcommands();
    // Pushed last to first, because the stack hands back the newest entry: for a, b, c the next
    // one popped is a.
    for (std::size_t k = subs.size(); k-- > 0;) {
      const Command& sub = subs[k];
      bool is_ancestor = false;
      // Compares addresses, starting at the current command itself, so a direct self-reference is
      // caught too. Only the line up to the root counts; the same command under two siblings is
      // followed twice.
      for (std::size_t a = current; a != none && !is_ancestor; a = nodes[a].parent) {
        is_ancestor = nodes[a].command == &sub;
      }
      const std::string path = nodes[current].path + " " + std::string(sub.name);
      if (is_ancestor) {
        problems.push_back(path + ": the command contains itself");
        continue;
      }
      // Nodes are only ever appended, so the indices in parent and pending stay right when the
      // vector grows and moves its elements. Pointers to a node or its path would not.
      nodes.push_back({&sub, current, path});
      pending.push_back(nodes.size() - 1);
    }
  }
  return problems;
}

}  // namespace corvane::argparse

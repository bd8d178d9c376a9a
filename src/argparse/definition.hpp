#pragma once
// Command and argument definitions: plain, constexpr-constructible data that one
// engine walks. A definition is never changed by a parse, so a grammar can live in
// constant tables and a "fresh tree" costs nothing to build.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

namespace corvane::argparse {

/// The type every value of an argument is converted to before it is stored.
enum class ValueType : std::uint8_t {
  Text,  ///< valid UTF-8 text, stored as given
  Bool,  ///< flags: true when given, false otherwise
  U64,   ///< unsigned 64-bit decimal, optional leading '+'
  U32,   ///< read as signed 64-bit decimal, then accepted only within 0..4294967295
};

/// The name of a value type as written in code, e.g. "U64".
std::string_view to_string(ValueType type);

/// What the parser does with each value of an argument.
enum class Action : std::uint8_t {
  Store,    ///< one value; giving the argument twice is an error
  SetTrue,  ///< a flag: takes no value, stores true (false when absent)
  Append,   ///< every value is appended, in command-line order
};

/// How many values one occurrence of an argument takes.
struct ValueCount {
  std::uint32_t min = 1;
  std::uint32_t max = 1;  ///< `unbounded` for no limit
  static constexpr std::uint32_t unbounded = UINT32_MAX;
};

/// One argument of a command. Positional when it has neither a long nor a short name.
struct Arg {
  std::string_view id;          ///< the identifier results are stored under
  std::string_view value_name;  ///< shown in usage and help, e.g. "TIMEOUT"
  std::string_view long_name;   ///< without the leading "--"; empty for none
  char short_name = '\0';       ///< without the leading '-'; '\0' for none
  bool required = false;
  ValueType type = ValueType::Text;
  Action action = Action::Store;
  ValueCount count{};
  std::string_view help;                          ///< empty for none
  std::optional<std::string_view> long_help;      ///< never shown when absent
  std::optional<std::string_view> default_value;  ///< text, read through `type`

  /// A positional argument that stores one text value.
  static constexpr Arg positional(std::string_view id, std::string_view value_name) {
    Arg a;
    a.id = id;
    a.value_name = value_name;
    return a;
  }
  /// A long option `--long_name VALUE` that stores one text value.
  static constexpr Arg option(std::string_view id, std::string_view long_name,
                              std::string_view value_name) {
    Arg a = positional(id, value_name);
    a.long_name = long_name;
    return a;
  }
  /// A long flag `--long_name`: boolean, set true when given.
  static constexpr Arg flag(std::string_view id, std::string_view long_name,
                            std::string_view value_name) {
    Arg a = option(id, long_name, value_name);
    a.type = ValueType::Bool;
    a.action = Action::SetTrue;
    a.count = {0, 0};
    return a;
  }

  constexpr Arg with_short(char c) const {
    Arg a = *this;
    a.short_name = c;
    return a;
  }
  constexpr Arg with_required(bool r = true) const {
    Arg a = *this;
    a.required = r;
    return a;
  }
  constexpr Arg with_type(ValueType t) const {
    Arg a = *this;
    a.type = t;
    return a;
  }
  constexpr Arg with_action(Action act) const {
    Arg a = *this;
    a.action = act;
    return a;
  }
  constexpr Arg with_count(std::uint32_t min, std::uint32_t max) const {
    Arg a = *this;
    a.count = {min, max};
    return a;
  }
  constexpr Arg with_help(std::string_view h) const {
    Arg a = *this;
    a.help = h;
    return a;
  }
  constexpr Arg with_default(std::string_view d) const {
    Arg a = *this;
    a.default_value = d;
    return a;
  }

  constexpr bool is_positional() const { return long_name.empty() && short_name == '\0'; }
  constexpr bool takes_value() const { return action != Action::SetTrue; }
};

/// A group of arguments. `multiple` allows several members at once; `required`
/// demands at least one member.
struct ArgGroup {
  std::string_view name;
  std::span<const std::string_view> members;
  bool multiple = true;
  bool required = false;

  /// Whether the group can refuse a parse at all; a group that allows several members
  /// and demands none only names them, and a parse need not check it.
  constexpr bool constrains() const { return !multiple || required; }
};

/// Another name that selects a command; hidden aliases never appear in help.
struct Alias {
  std::string_view name;
  bool shown = false;
};

struct Command;

/// The subcommands of a command: one or more constant tables, appended in order and read
/// as one list. Tables stay where they are; appending records where a table lies, so a
/// grammar built from constant tables copies no command.
class SubcommandList {
 public:
  /// How many tables one command may gather; a definition that appends more is reported
  /// by `validate` and keeps the first ones.
  static constexpr std::size_t max_tables = 2;

  class Iterator;

  constexpr std::size_t size() const { return std::size_t{counts_[0]} + counts_[1]; }
  constexpr bool empty() const { return counts_[0] == 0; }
  constexpr const Command& operator[](std::size_t i) const;
  constexpr Iterator begin() const;
  constexpr Iterator end() const;

  /// The tables in the order they were appended.
  constexpr std::size_t table_count() const {
    return counts_[0] == 0 ? 0 : counts_[1] == 0 ? 1 : 2;
  }
  constexpr std::span<const Command> table(std::size_t i) const;
  /// Whether an append found no room left.
  constexpr bool overflowed() const { return overflowed_; }

  /// This list with `count` commands at `first` appended.
  constexpr SubcommandList appended(const Command* first, std::size_t count) const {
    SubcommandList list = *this;
    if (count == 0) return list;
    if (counts_[0] == 0) {
      list.firsts_[0] = first;
      list.counts_[0] = static_cast<std::uint32_t>(count);
    } else if (counts_[1] == 0) {
      list.firsts_[1] = first;
      list.counts_[1] = static_cast<std::uint32_t>(count);
    } else {
      list.overflowed_ = true;
    }
    return list;
  }

 private:
  // Kept small: every command holds one, and grammars copy commands as they build them.
  // A table is never empty, so a count of 0 marks a free slot.
  const Command* firsts_[max_tables]{};
  std::uint32_t counts_[max_tables]{};
  bool overflowed_ = false;
};

/// One command: its settings, its arguments and its subcommands, all in declaration
/// order. The built-in `-h/--help` flag and, for commands with subcommands, the
/// built-in `help` subcommand are supplied by the engine and never declared here.
struct Command {
  std::string_view name;
  std::string_view about;
  std::optional<std::string_view> long_about;
  std::span<const Alias> aliases;
  bool hidden = false;
  bool subcommand_required = false;
  bool help_when_empty = false;  ///< show help instead of parsing when nothing is given
  std::optional<ArgGroup> group;
  std::span<const Arg> args;

  constexpr explicit Command(std::string_view command_name = {}) : name(command_name) {}

  constexpr Command with_about(std::string_view a) const {
    Command c = *this;
    c.about = a;
    return c;
  }
  constexpr Command with_long_about(std::optional<std::string_view> a) const {
    Command c = *this;
    c.long_about = a;
    return c;
  }
  constexpr Command with_aliases(std::span<const Alias> a) const {
    Command c = *this;
    c.aliases = a;
    return c;
  }
  constexpr Command with_hidden(bool h = true) const {
    Command c = *this;
    c.hidden = h;
    return c;
  }
  constexpr Command with_subcommand_required(bool r = true) const {
    Command c = *this;
    c.subcommand_required = r;
    return c;
  }
  constexpr Command with_help_when_empty(bool h = true) const {
    Command c = *this;
    c.help_when_empty = h;
    return c;
  }
  constexpr Command with_group(ArgGroup g) const {
    Command c = *this;
    c.group = g;
    return c;
  }
  constexpr Command with_args(std::span<const Arg> a) const {
    Command c = *this;
    c.args = a;
    return c;
  }
  /// Sets the subcommands to the `n` commands at `first`, in place of any before.
  /// (`std::span<const Command>` cannot be a member of the type it names, hence the
  /// pointer and size.)
  constexpr Command with_subcommands(const Command* first, std::size_t n) const {
    Command c = *this;
    c.subcommands_ = SubcommandList().appended(first, n);
    return c;
  }
  template <std::size_t N>
  constexpr Command with_subcommands(const Command (&table)[N]) const {
    return with_subcommands(table, N);
  }
  /// Appends the `n` commands at `first` after the subcommands it already has.
  constexpr Command with_more_subcommands(const Command* first, std::size_t n) const {
    Command c = *this;
    c.subcommands_ = subcommands_.appended(first, n);
    return c;
  }
  template <std::size_t N>
  constexpr Command with_more_subcommands(const Command (&table)[N]) const {
    return with_more_subcommands(table, N);
  }

  constexpr const SubcommandList& subcommands() const { return subcommands_; }

 private:
  SubcommandList subcommands_;
};

/// Walks the tables of a SubcommandList one command after another. It keeps the bounds
/// of the table it is in, so that a step costs what a step through one array does.
class SubcommandList::Iterator {
 public:
  using value_type = Command;
  using difference_type = std::ptrdiff_t;
  using reference = const Command&;
  using pointer = const Command*;
  using iterator_category = std::forward_iterator_tag;

  constexpr Iterator() = default;
  /// At the first command of table `table` of `list`, or the end past its last table.
  constexpr Iterator(const SubcommandList* list, std::size_t table) : list_(list), table_(table) {
    enter_table();
  }

  constexpr const Command& operator*() const { return *at_; }
  constexpr const Command* operator->() const { return at_; }
  constexpr Iterator& operator++() {
    if (++at_ == table_end_) {
      ++table_;
      enter_table();
    }
    return *this;
  }
  constexpr Iterator operator++(int) {
    Iterator before = *this;
    ++*this;
    return before;
  }
  friend constexpr bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

 private:
  // No table is empty, so the first command of a table is a command; past the last
  // table the position is null, which is where the end iterator stands.
  constexpr void enter_table() {
    if (table_ >= max_tables || list_->counts_[table_] == 0) {
      at_ = table_end_ = nullptr;
    } else {
      at_ = list_->firsts_[table_];
      table_end_ = at_ + list_->counts_[table_];
    }
  }

  const SubcommandList* list_ = nullptr;
  std::size_t table_ = 0;
  const Command* at_ = nullptr;
  const Command* table_end_ = nullptr;
};

constexpr const Command& SubcommandList::operator[](std::size_t i) const {
  std::size_t t = 0;
  while (i >= counts_[t]) i -= counts_[t++];
  return firsts_[t][i];
}
constexpr std::span<const Command> SubcommandList::table(std::size_t i) const {
  return {firsts_[i], counts_[i]};
}
constexpr SubcommandList::Iterator SubcommandList::begin() const { return {this, 0}; }
constexpr SubcommandList::Iterator SubcommandList::end() const { return {this, max_tables}; }

}  // namespace corvane::argparse

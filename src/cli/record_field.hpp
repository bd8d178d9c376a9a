#pragma once
// The row that describes one field of a record: the member it fills and the argument it
// is read from. Each record lists its rows next to its members; the grammar's argument
// tables, the conversion, the diagnostic text and the command-line writer are all
// derived from those rows, so a new field is one member and one row.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "argparse/definition.hpp"

namespace corvane {

struct LiveCommands;

/// One field: `member` of `Record`, filled from `arg` (whose identifier is the field's
/// name). The member's type fixes the field's kind, and the kind fixes how the argument
/// is declared: text is required, optional text is not, a flag sets true, numbers read
/// as their width, a list takes every word from its first value on.
template <class Record, class Member>
struct Field {
  using MemberType = Member;

  Member Record::*member;
  argparse::Arg arg;

  /// Whether the field is an argument of its command; the subcommand slot of `live`
  /// is filled from the level below instead.
  static constexpr bool is_argument = !std::is_same_v<Member, LiveCommands>;

  /// The field as the option `--long_name` instead of a positional argument.
  constexpr Field option(std::string_view long_name) const {
    Field f = *this;
    f.arg.long_name = long_name;
    return f;
  }
  constexpr Field with_short(char short_name) const {
    Field f = *this;
    f.arg.short_name = short_name;
    return f;
  }
  constexpr Field with_help(std::string_view help) const {
    Field f = *this;
    f.arg.help = help;
    return f;
  }
  /// A default makes the argument optional; it reads through the field's value type.
  constexpr Field with_default(std::string_view fallback) const {
    Field f = *this;
    f.arg = f.arg.with_default(fallback).with_required(false);
    return f;
  }
};

namespace detail {

template <class Member>
constexpr argparse::Arg argument_of_kind(std::string_view id, std::string_view value_name) {
  using argparse::Action;
  using argparse::Arg;
  using argparse::ValueCount;
  using argparse::ValueType;
  const Arg plain = Arg::positional(id, value_name);
  if constexpr (std::is_same_v<Member, std::string>) {
    return plain.with_required();
  } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
    return plain;
  } else if constexpr (std::is_same_v<Member, bool>) {
    return Arg::flag(id, {}, value_name);
  } else if constexpr (std::is_same_v<Member, std::uint64_t>) {
    return plain.with_required().with_type(ValueType::U64);
  } else if constexpr (std::is_same_v<Member, std::optional<std::uint64_t>>) {
    return plain.with_type(ValueType::U64);
  } else if constexpr (std::is_same_v<Member, std::uint32_t>) {
    return plain.with_required().with_type(ValueType::U32);
  } else if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
    return plain.with_action(Action::Append).with_count(1, ValueCount::unbounded);
  } else {
    static_assert(std::is_same_v<Member, LiveCommands>, "a field of a kind the grammar has");
    return Arg::positional(id, {});
  }
}

}  // namespace detail

/// A field of the kind its member's type names, as a positional argument; `option`,
/// `with_short`, `with_help` and `with_default` adjust it.
template <class Record, class Member>
constexpr Field<Record, Member> field(Member Record::*member, std::string_view id,
                                      std::string_view value_name) {
  return {member, detail::argument_of_kind<Member>(id, value_name)};
}

/// The subcommand slot of a record whose value is the record of a nested level.
template <class Record>
constexpr Field<Record, LiveCommands> subcommand_slot(LiveCommands Record::*member,
                                                      std::string_view name) {
  return {member, detail::argument_of_kind<LiveCommands>(name, {})};
}

/// The rows of `Record`, in declaration order, as constant data.
template <class Record>
inline constexpr auto fields_of = Record::fields();

/// Calls `visit(row)` for every row of `Record`, in declaration order.
template <class Record, class Visit>
constexpr void for_each_field(Visit&& visit) {
  std::apply([&](const auto&... row) { (visit(row), ...); }, fields_of<Record>);
}

/// How many rows of `Record` are arguments of its command.
template <class Record>
constexpr std::size_t argument_count() {
  std::size_t n = 0;
  for_each_field<Record>(
      [&](const auto& row) { n += std::remove_cvref_t<decltype(row)>::is_argument ? 1 : 0; });
  return n;
}

}  // namespace corvane

// Each record's rows name its members in declaration order: the conversion builds a
// record from its rows in order, so a row out of place would put a value into the
// member before or after the one it names.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "cli/records.hpp"

namespace corvane {
namespace {

// A value of each kind that differs from the placeholder a record starts with.
template <class Member>
Member marked() {
  if constexpr (std::is_same_v<Member, std::string> ||
                std::is_same_v<Member, std::optional<std::string>>) {
    return std::string("marked");
  } else if constexpr (std::is_same_v<Member, bool>) {
    return true;
  } else if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
    return {"marked"};
  } else if constexpr (std::is_same_v<Member, LiveCommands>) {
    return LiveCommands(live::BootSpine{"marked"});
  } else {
    return 7;
  }
}

template <class Member>
Member unmarked() {
  if constexpr (std::is_same_v<Member, LiveCommands>) {
    return LiveCommands(live::List{});
  } else {
    return Member{};
  }
}

template <class Row>
using MemberOf = typename std::remove_cvref_t<Row>::MemberType;

template <class Record, class Row>
void expect_mark(const Record& record, const Row& row, std::size_t index, std::size_t mark) {
  const bool holds_mark = record.*row.member == marked<MemberOf<Row>>();
  EXPECT_EQ(holds_mark, index == mark) << Record::record_name << ": row " << index << " ("
                                       << row.arg.id << ") with row " << mark << " marked";
}

// For each row in turn: a record built in row order with only that row's value marked
// holds the mark in the member the row names, and only there.
template <class Record, std::size_t... I>
void check_rows_follow_members(std::index_sequence<I...>) {
  if constexpr (sizeof...(I) > 0) {
    const auto& rows = fields_of<Record>;
    using Rows = std::remove_cvref_t<decltype(rows)>;
    for (std::size_t mark = 0; mark < sizeof...(I); ++mark) {
      const Record record{(I == mark ? marked<MemberOf<std::tuple_element_t<I, Rows>>>()
                                     : unmarked<MemberOf<std::tuple_element_t<I, Rows>>>())...};
      (expect_mark(record, std::get<I>(rows), I, mark), ...);
    }
  }
}

template <class Variant, std::size_t... V>
std::size_t check_every_record(std::index_sequence<V...>) {
  (check_rows_follow_members<std::variant_alternative_t<V, Variant>>(
       std::make_index_sequence<
           std::tuple_size_v<decltype(fields_of<std::variant_alternative_t<V, Variant>>)>>{}),
   ...);
  return (std::tuple_size_v<decltype(fields_of<std::variant_alternative_t<V, Variant>>)> + ...);
}

TEST(RecordFields, RowsFollowTheMembers) {
  const std::size_t top = check_every_record<commands::Variant>(
      std::make_index_sequence<std::variant_size_v<commands::Variant>>{});
  const std::size_t live = check_every_record<live::Variant>(
      std::make_index_sequence<std::variant_size_v<live::Variant>>{});
  // The check ran over rows of both levels, `Live`'s subcommand slot among them.
  EXPECT_GT(top, 0u);
  EXPECT_GT(live, 0u);
}

}  // namespace
}  // namespace corvane

#pragma once
// What a successful parse hands back for one command level: typed values per
// identifier and at most one selected subcommand with its own results.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "argparse/definition.hpp"

namespace argparse {

/// One stored value, already of its argument's declared type.
using Value = std::variant<std::string, bool, std::uint64_t, std::uint32_t>;

/// Maps a C++ type to the value type it is read as.
template <class T>
constexpr ValueType value_type_of();
template <>
constexpr ValueType value_type_of<std::string>() {
  return ValueType::Text;
}
template <>
constexpr ValueType value_type_of<bool>() {
  return ValueType::Bool;
}
template <>
constexpr ValueType value_type_of<std::uint64_t>() {
  return ValueType::U64;
}
template <>
constexpr ValueType value_type_of<std::uint32_t>() {
  return ValueType::U32;
}

/// Results of one command level. Values are taken out (moved) by the `remove_*`
/// operations; each identifier is meant to be taken once. Identifiers are views of the
/// definition's strings, so the definition must outlive the results.
///
/// Taking an identifier that was never declared, or taking it as another type than
/// declared, is a defect of the calling program: it stops the process.
class ParseResults {
 public:
  ParseResults();
  ParseResults(ParseResults&&) noexcept;
  ParseResults& operator=(ParseResults&&) noexcept;
  ~ParseResults();

  // --- Assembly (used by the engine, and by callers that build results by hand) ---

  /// Declares `id` with its value type; it holds nothing until a value is pushed.
  /// Declaring an identifier again adds a declaration that lookups by name never reach.
  void declare(std::string_view id, ValueType type);
  /// Appends a value to a declared identifier. Pushing to an undeclared identifier, or a
  /// value of another type than declared, stops the process like a wrong take does.
  void push(std::string_view id, Value value);
  /// Records `name` as the selected subcommand with its own results.
  void set_subcommand(std::string name, ParseResults results);

  // --- Engine use: declarations addressed by their position, in declaration order ---

  /// Makes room for `n` declarations, so declaring them allocates once.
  void reserve(std::size_t n);
  /// How many values the `index`-th declaration holds.
  std::size_t count_at(std::size_t index) const;
  /// Appends a value to the `index`-th declaration; it must be of its declared type.
  void push_at(std::size_t index, Value value);
  /// Records `name` as the selected subcommand with empty results, returned for filling.
  ParseResults& select_subcommand(std::string name);

  // --- The operations a conversion needs ---

  /// The selected subcommand's name, without taking it; none when nothing was selected.
  std::optional<std::string_view> subcommand_name() const;
  /// Takes the selected subcommand out, as its name and its own results.
  std::optional<std::pair<std::string, ParseResults>> remove_subcommand();
  /// The selected subcommand's results, without taking them; null when none was selected.
  const ParseResults* subcommand_results() const;
  ParseResults* subcommand_results();
  /// Whether `id` holds at least one value. An undeclared identifier holds nothing.
  bool contains_id(std::string_view id) const;
  /// Takes the single value of `id` (the first, if several) as `T`; none when it holds none.
  template <class T>
  std::optional<T> remove_one(std::string_view id);
  /// Takes all values of `id` as `T`, in command-line order; none when it holds none.
  template <class T>
  std::optional<std::vector<T>> remove_many(std::string_view id);

 private:
  struct Entry;
  struct Subcommand;

  Entry& entry_for_take(std::string_view id, ValueType type);
  const Entry* find(std::string_view id) const;
  Entry* find(std::string_view id);
  std::vector<Value> take_values(std::string_view id, ValueType type);
  // Takes the first value and drops the rest, without building a vector.
  std::optional<Value> take_first(std::string_view id, ValueType type);

  std::vector<Entry> entries_;
  std::unique_ptr<Subcommand> subcommand_;
};

template <class T>
std::optional<T> ParseResults::remove_one(std::string_view id) {
  std::optional<Value> value = take_first(id, value_type_of<T>());
  if (!value) return std::nullopt;
  return std::move(*std::get_if<T>(&*value));
}

template <class T>
std::optional<std::vector<T>> ParseResults::remove_many(std::string_view id) {
  std::vector<Value> values = take_values(id, value_type_of<T>());
  if (values.empty()) return std::nullopt;
  std::vector<T> out;
  out.reserve(values.size());
  for (Value& v : values) out.push_back(std::move(*std::get_if<T>(&v)));
  return out;
}

}  // namespace argparse

#pragma once
// What a successful parse hands back for one command level: typed values per
// identifier and at most one selected subcommand with its own results.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "argparse/definition.hpp"
#include "argparse/inline_vector.hpp"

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
  void declare(std::string_view id, ValueType type) { entries_.emplace_back(id, type); }
  /// Appends a value to a declared identifier. Pushing to an undeclared identifier, or a
  /// value of another type than declared, stops the process like a wrong take does.
  void push(std::string_view id, Value value);
  /// Records `name` as the selected subcommand with its own results.
  void set_subcommand(std::string name, ParseResults results);

  // --- Engine use: declarations addressed by their position, in declaration order ---

  /// Declarations this many or fewer live inside the results, without a heap allocation.
  static constexpr std::size_t inline_declarations = 8;

  /// How many values the `index`-th declaration holds.
  std::size_t count_at(std::size_t index) const { return entries_[index].count; }
  /// Appends a value to the `index`-th declaration; it must be of its declared type.
  void push_at(std::size_t index, Value&& value);
  /// Appends `text` to the `index`-th declaration, which must be of type Text.
  void push_text_at(std::size_t index, std::string_view text) {
    Entry& e = entries_[index];
    if (e.type != ValueType::Text || e.count > 0)
      return push_at(index, Value(std::in_place_type<std::string>, text));
    e.text.assign(text);
    e.count = 1;
  }
  /// Appends a value of the `index`-th declaration's own type other than Text: a number,
  /// or a flag as 0 or 1.
  void push_scalar_at(std::size_t index, std::uint64_t number) {
    Entry& e = entries_[index];
    if (e.type == ValueType::Text || e.count > 0) return push_at(index, as_value(e.type, number));
    e.number = number;
    e.count = 1;
  }
  /// Records `definition`, the subcommand at `position` among its parent's subcommands, as
  /// the selected subcommand with empty results, returned for filling. Its name is the
  /// definition's, which must outlive the results like the identifiers do.
  ParseResults& select_subcommand(const Command& definition, std::size_t position);

  // --- The operations a conversion needs ---

  /// The selected subcommand's name, without taking it; none when nothing was selected.
  std::optional<std::string_view> subcommand_name() const;
  /// Takes the selected subcommand out, as its name and its own results.
  std::optional<std::pair<std::string, ParseResults>> remove_subcommand();
  /// The selected subcommand's results, without taking them; null when none was selected.
  const ParseResults* subcommand_results() const;
  ParseResults* subcommand_results();
  /// The definition the parser selected the subcommand by; null when none was selected
  /// or it was recorded by name (`set_subcommand`).
  const Command* subcommand_definition() const;
  /// The position of that definition among its parent's subcommands.
  std::size_t subcommand_position() const;
  /// Drops the selected subcommand and its results.
  void clear_subcommand();
  /// Whether `id` holds at least one value. An undeclared identifier holds nothing.
  bool contains_id(std::string_view id) const;
  /// Takes the single value of `id` (the first, if several) as `T`; none when it holds none.
  template <class T>
  std::optional<T> remove_one(std::string_view id);
  /// Takes all values of `id` as `T`, in command-line order; none when it holds none.
  template <class T>
  std::optional<std::vector<T>> remove_many(std::string_view id);
  /// `remove_one(id)` when `id` is the `index`-th declaration, as it is after a parse of
  /// a command whose `index`-th argument is `id`: found by position instead of by name.
  /// Results declared in another order are searched by name.
  template <class T>
  std::optional<T> remove_one_at(std::size_t index, std::string_view id);
  /// `remove_many(id)`, found by position like `remove_one_at`.
  template <class T>
  std::optional<std::vector<T>> remove_many_at(std::size_t index, std::string_view id);

 private:
  // Most identifiers hold one value, so the first lives in the declaration, in the member
  // of its type: storing and taking it is a plain move, with no variant to dispatch on.
  // Only the later values of lists are kept apart, with the position of their declaration.
  struct Entry {
    Entry(std::string_view entry_id, ValueType entry_type) : id(entry_id), type(entry_type) {}
    std::string_view id;
    ValueType type;
    std::uint32_t count = 0;
    std::string text;          ///< the first value of a Text declaration
    std::uint64_t number = 0;  ///< the first value of any other type; a flag as 0 or 1
  };
  struct LaterValue {
    std::size_t index;
    Value value;
  };
  struct Subcommand;

  Entry* find(std::string_view id);
  const Entry* find(std::string_view id) const;
  // The declaration of `id`: the `index`-th when that is the one, else found by name; a
  // missing declaration or another type stops the process.
  Entry& entry_for_take(std::size_t index, std::string_view id, ValueType type) {
    // After a parse the identifier sits at the position of its argument, and both views
    // usually share their bytes, so the comparison rarely reads them.
    if (index < entries_.size()) {
      Entry& e = entries_[index];
      if (e.type == type && e.id.size() == id.size() && (e.id.data() == id.data() || e.id == id)) {
        return e;
      }
    }
    return entry_by_name(id, type);
  }
  Entry& entry_by_name(std::string_view id, ValueType type);
  std::size_t index_of(const Entry& entry) const;
  void drop_later_values(std::size_t index);
  // A number as a value of the declared type, so that a push that does not fit is
  // reported as `push_at` reports it.
  static Value as_value(ValueType declared, std::uint64_t number);
  // Takes the first value out of `e`, which holds at least one, and leaves it empty.
  template <class T>
  T take_first(Entry& e);

  detail::InlineVector<Entry, inline_declarations> entries_;
  detail::InlineVector<LaterValue, 4> later_values_;
  std::unique_ptr<Subcommand> subcommand_;
};

template <class T>
std::optional<T> ParseResults::remove_one(std::string_view id) {
  return remove_one_at<T>(entries_.size(), id);
}

template <class T>
std::optional<std::vector<T>> ParseResults::remove_many(std::string_view id) {
  return remove_many_at<T>(entries_.size(), id);
}

template <class T>
std::optional<T> ParseResults::remove_one_at(std::size_t index, std::string_view id) {
  Entry& e = entry_for_take(index, id, value_type_of<T>());
  if (e.count == 0) return std::nullopt;
  if (e.count > 1) drop_later_values(index_of(e));
  return take_first<T>(e);
}

template <class T>
std::optional<std::vector<T>> ParseResults::remove_many_at(std::size_t index, std::string_view id) {
  Entry& e = entry_for_take(index, id, value_type_of<T>());
  if (e.count == 0) return std::nullopt;
  std::vector<T> out;
  out.reserve(e.count);
  const bool has_later = e.count > 1;
  out.push_back(take_first<T>(e));
  if (has_later) {
    const std::size_t at = index_of(e);
    for (std::size_t i = 0; i < later_values_.size(); ++i) {
      LaterValue& later = later_values_[i];
      if (later.index == at) out.push_back(std::move(*std::get_if<T>(&later.value)));
    }
    drop_later_values(at);
  }
  return out;
}

template <class T>
T ParseResults::take_first(Entry& e) {
  e.count = 0;
  if constexpr (std::is_same_v<T, std::string>) {
    return std::move(e.text);
  } else if constexpr (std::is_same_v<T, bool>) {
    return e.number != 0;
  } else {
    return static_cast<T>(e.number);
  }
}

}  // namespace argparse

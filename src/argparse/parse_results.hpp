#pragma once
// What a successful parse hands back for one command level: typed values per
// identifier and at most one selected subcommand with its own results.

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "argparse/definition.hpp"
#include "argparse/inline_vector.hpp"

namespace corvane::argparse {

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

/// Results of one command level. Values are taken out by the `remove_*` operations; each
/// identifier is meant to be taken once. Identifiers are views of the definition's
/// strings, so the definition must outlive the results; so must the texts pushed as
/// borrowed, until `own_texts`.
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
  /// Declares the identifier of each of `args`, in order, with its value type.
  void declare(std::span<const Arg> args) { entries_.append_each(args); }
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
  /// Appends a copy of `text` to the `index`-th declaration, which must be of type Text.
  void push_text_at(std::size_t index, std::string_view text) {
    push_at(index, Value(std::in_place_type<std::string>, text));
  }
  /// Appends `text` to the `index`-th declaration, which must be of type Text, without a
  /// copy: the results refer to it until `own_texts` copies it, and a text taken out is
  /// made from it where the taker puts it. It must outlive the results or that call.
  void push_borrowed_text_at(std::size_t index, std::string_view text) {
    Entry& e = entries_[index];
    if (e.type != ValueType::Text) return push_text_at(index, text);
    if (e.count == 0) e.first = values_.size();
    values_.emplace_back(index, text);
    ++e.count;
  }
  /// Copies every text the results refer to into the results, which from then on refer
  /// to nothing but the definition's identifiers.
  void own_texts();
  /// Appends a value of the `index`-th declaration's own type other than Text: a number,
  /// or a flag as 0 or 1.
  void push_scalar_at(std::size_t index, std::uint64_t number) {
    Entry& e = entries_[index];
    if (e.type == ValueType::Text) return push_at(index, as_value(e.type, number));
    if (e.count == 0) {
      e.first = number;
    } else {
      values_.emplace_back(index, number);
    }
    ++e.count;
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
  /// `remove_one_at(index, id)`, for a caller that makes the value where it is needed:
  /// the value itself, or `T{}` when the declaration holds none, which `found` tells.
  template <class T>
  T remove_first_at(std::size_t index, std::string_view id, bool& found);

 private:
  // A declaration holds no text of its own, so declaring one writes a few words and
  // dropping it frees nothing. The first value of a number or flag lives in it; every text
  // value, and the later values of numbers and flags, live in `values_`, in the order they
  // were pushed, each with the position of its declaration.
  struct Entry {
    Entry(std::string_view entry_id, ValueType entry_type) : id(entry_id), type(entry_type) {}
    explicit Entry(const Arg& arg) : id(arg.id), type(arg.type) {}
    std::string_view id;
    ValueType type;
    std::uint32_t count = 0;
    /// A number or flag (0 or 1): its first value. Text: where its first value is in
    /// `values_`.
    std::uint64_t first = 0;
  };
  struct StoredValue {
    StoredValue(std::size_t declaration, std::string_view value)
        : index(declaration), text(value) {}
    StoredValue(std::size_t declaration, std::uint64_t value) : index(declaration), number(value) {}
    /// The position of its declaration; `taken` once the value has been taken out.
    std::size_t index;
    /// A text value: the words it was read from, the definition, or `owned_texts_`.
    std::string_view text;
    std::uint64_t number = 0;
  };
  static constexpr std::size_t taken = SIZE_MAX;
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
  // Marks every value of the `index`-th declaration in `values_` as taken.
  void drop_values(std::size_t index);
  // A number as a value of the declared type, so that a push that does not fit is
  // reported as `push_at` reports it.
  static Value as_value(ValueType declared, std::uint64_t number);
  // Takes the first value out of `e`, which holds at least one, and leaves it empty; the
  // later values stay until dropped.
  template <class T>
  T take_first(Entry& e);
  // Takes the first value out of `e`, a Text declaration that holds at least one, as the
  // view of it, and leaves `e` empty.
  std::string_view take_first_text(Entry& e) {
    e.count = 0;
    StoredValue& first = values_[e.first];
    first.index = taken;
    return first.text;
  }
  // Takes the first value out of `e`, which holds at least one, into `value`.
  template <class T>
  void take_first_into(Entry& e, std::optional<T>& value);

  detail::InlineVector<Entry, inline_declarations> entries_;
  detail::InlineVector<StoredValue, 4> values_;
  // The texts the results hold themselves, each in a node of its own that never moves, so
  // that the views of `values_` stay valid however the results are moved.
  std::forward_list<std::string> owned_texts_;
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
  std::optional<T> value;
  if (e.count == 0) return value;
  const bool has_later = e.count > 1;
  take_first_into(e, value);
  if (has_later) drop_values(index_of(e));
  return value;
}

template <class T>
T ParseResults::remove_first_at(std::size_t index, std::string_view id, bool& found) {
  Entry& e = entry_for_take(index, id, value_type_of<T>());
  found = e.count > 0;
  if (!found) return T{};
  if (e.count > 1) drop_values(index_of(e));
  return take_first<T>(e);
}

template <class T>
std::optional<std::vector<T>> ParseResults::remove_many_at(std::size_t index, std::string_view id) {
  Entry& e = entry_for_take(index, id, value_type_of<T>());
  if (e.count == 0) return std::nullopt;
  std::vector<T> out;
  out.reserve(e.count);
  const bool has_later = e.count > 1;
  if constexpr (std::is_same_v<T, std::string>) {
    // Made in the list itself, from the text where it lies.
    out.emplace_back(take_first_text(e));
  } else {
    out.push_back(take_first<T>(e));
  }
  if (has_later) {
    // The first value is marked taken, so what is left of this declaration are the later
    // values, in command-line order.
    const std::size_t at = index_of(e);
    for (std::size_t i = 0; i < values_.size(); ++i) {
      StoredValue& later = values_[i];
      if (later.index != at) continue;
      later.index = taken;
      if constexpr (std::is_same_v<T, std::string>) {
        out.emplace_back(later.text);
      } else if constexpr (std::is_same_v<T, bool>) {
        out.push_back(later.number != 0);
      } else {
        out.push_back(static_cast<T>(later.number));
      }
    }
  }
  return out;
}

template <class T>
T ParseResults::take_first(Entry& e) {
  if constexpr (std::is_same_v<T, std::string>) {
    return std::string(take_first_text(e));
  } else {
    e.count = 0;
    if constexpr (std::is_same_v<T, bool>) {
      return e.first != 0;
    } else {
      return static_cast<T>(e.first);
    }
  }
}

template <class T>
void ParseResults::take_first_into(Entry& e, std::optional<T>& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    // Made in the optional itself, from the text where it lies.
    value.emplace(take_first_text(e));
  } else {
    value.emplace(take_first<T>(e));
  }
}

}  // namespace corvane::argparse

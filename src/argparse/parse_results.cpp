/*
 * Fills the results of one command level and supplies the parts of taking them out that need no
 * template. push and push_at check a value's type against its declaration, then hand it to the
 * header's inline pushes, one for texts and one for numbers and flags. The header's take templates
 * come here for the lookup by name, when position does not settle it, and to drop later values. A
 * selected subcommand is a heap-held level with results of its own, so nested commands form a
 * chain through subcommand_. Pushing or taking under an undeclared identifier or another type
 * prints a line and aborts.
 */
#include "argparse/parse_results.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "argparse/quote.hpp"

namespace corvane::argparse {

struct ParseResults::Subcommand {
  // Made by constructors of its own, so that `make_unique` does not first zero the whole
  // level (inline slots included) as value-initialisation would.
  explicit Subcommand(std::string given_name) : own_name(std::move(given_name)), name(own_name) {}
  Subcommand(const Command& selected, std::size_t selected_position)
      : name(selected.name), definition(&selected), position(selected_position) {}

  // Must stay declared before the view below, which the first constructor initialises from it.
  std::string own_name;   ///< the name given to `set_subcommand`; empty when selected
  std::string_view name;  ///< `own_name`, or the selecting definition's name
  const Command* definition = nullptr;
  std::size_t position = 0;
  ParseResults results;
};

namespace {

ValueType type_of(const Value& value) {
  // The numbers follow the order of the alternatives in Value, so reordering that variant means
  // changing this switch too.
  switch (value.index()) {
    case 0:
      return ValueType::Text;
    case 1:
      return ValueType::Bool;
    case 2:
      return ValueType::U64;
    default:
      return ValueType::U32;
  }
}

// A calling program's defect, not a user's mistake: say which identifier, then stop.
[[noreturn]] void defect(std::string_view what, std::string_view id, std::string_view tail = {}) {
  const std::string line = "argparse: ParseResults: " + std::string(what) + " " +
                           detail::quoted(id) + std::string(tail) + "\n";
  std::fputs(line.c_str(), stderr);
  std::abort();
}

}  // namespace

// Defaulted here rather than in the header because destroying subcommand_ needs the complete
// Subcommand type.
ParseResults::ParseResults() = default;
ParseResults::ParseResults(ParseResults&&) noexcept = default;
ParseResults& ParseResults::operator=(ParseResults&&) noexcept = default;

ParseResults::~ParseResults() {
  // Unlink nested levels one by one so that a deep chain never recurses.
  std::unique_ptr<Subcommand> level = std::move(subcommand_);
  while (level) {
    // The next level is detached before the assignment below destroys the current one, whose own
    // destructor then finds no subcommand left to unlink.
    std::unique_ptr<Subcommand> next = std::move(level->results.subcommand_);
    level = std::move(next);
  }
}

void ParseResults::push(std::string_view id, Value value) {
  const Entry* e = find(id);
  if (e == nullptr) defect("pushing to undeclared identifier", id);
  push_at(index_of(*e), std::move(value));
}

void ParseResults::set_subcommand(std::string name, ParseResults results) {
  subcommand_ = std::make_unique<Subcommand>(std::move(name));
  subcommand_->results = std::move(results);
}

void ParseResults::push_at(std::size_t index, Value&& value) {
  Entry& e = entries_[index];
  if (type_of(value) != e.type) {
    defect("pushing a value of type " + std::string(to_string(type_of(value))) + " to identifier",
           e.id, " declared as " + std::string(to_string(e.type)));
  }
  if (std::string* text = std::get_if<std::string>(&value)) {
    // The string goes into its node first, so that the stored view refers to that node and not to
    // the caller's value.
    owned_texts_.push_front(std::move(*text));
    push_borrowed_text_at(index, owned_texts_.front());
  } else if (const bool* flag = std::get_if<bool>(&value)) {
    push_scalar_at(index, *flag ? 1 : 0);
  } else if (const std::uint64_t* wide = std::get_if<std::uint64_t>(&value)) {
    push_scalar_at(index, *wide);
  } else {
    push_scalar_at(index, *std::get_if<std::uint32_t>(&value));
  }
}

// Text shares the U64 path on purpose: a number pushed to a Text declaration becomes a U64 value,
// which push_at then refuses as a mismatch.
Value ParseResults::as_value(ValueType declared, std::uint64_t number) {
  switch (declared) {
    case ValueType::Bool:
      return Value(number != 0);
    case ValueType::U32:
      return Value(static_cast<std::uint32_t>(number));
    case ValueType::Text:
    case ValueType::U64:
      break;
  }
  return Value(number);
}

// Replaces any earlier selection. The returned reference points into the heap-held level, so it
// survives a move of the parent but not the removal or replacement of the subcommand.
ParseResults& ParseResults::select_subcommand(const Command& definition, std::size_t position) {
  subcommand_ = std::make_unique<Subcommand>(definition, position);
  return subcommand_->results;
}

std::optional<std::string_view> ParseResults::subcommand_name() const {
  if (!subcommand_) return std::nullopt;
  return subcommand_->name;
}

std::optional<std::pair<std::string, ParseResults>> ParseResults::remove_subcommand() {
  if (!subcommand_) return std::nullopt;
  std::unique_ptr<Subcommand> taken = std::move(subcommand_);
  // The name is copied because the view may refer to own_name, which is destroyed together with
  // the level on return.
  return std::pair<std::string, ParseResults>(std::string(taken->name), std::move(taken->results));
}

const ParseResults* ParseResults::subcommand_results() const {
  return subcommand_ ? &subcommand_->results : nullptr;
}

ParseResults* ParseResults::subcommand_results() {
  return subcommand_ ? &subcommand_->results : nullptr;
}

const Command* ParseResults::subcommand_definition() const {
  return subcommand_ ? subcommand_->definition : nullptr;
}

// Zero also stands for no selection and for one recorded by name; only a non-null
// subcommand_definition() tells the first position apart from these.
std::size_t ParseResults::subcommand_position() const {
  return subcommand_ ? subcommand_->position : 0;
}

void ParseResults::clear_subcommand() { subcommand_.reset(); }

bool ParseResults::contains_id(std::string_view id) const {
  const Entry* e = find(id);
  // Taking resets the count, so an identifier whose value was taken reads as absent again.
  return e != nullptr && e->count > 0;
}

const ParseResults::Entry* ParseResults::find(std::string_view id) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id) return &entries_[i];
  }
  return nullptr;
}

ParseResults::Entry* ParseResults::find(std::string_view id) {
  return const_cast<Entry*>(std::as_const(*this).find(id));
}

std::size_t ParseResults::index_of(const Entry& entry) const {
  // Compares addresses, not names, so a repeated identifier yields the right declaration. The loop
  // has no bound: the entry must be an element of entries_.
  std::size_t i = 0;
  while (&entries_[i] != &entry) ++i;
  return i;
}

ParseResults::Entry& ParseResults::entry_by_name(std::string_view id, ValueType type) {
  Entry* e = find(id);
  if (e == nullptr) defect("taking undeclared identifier", id);
  if (e->type != type) {
    defect("taking identifier", id,
           " as " + std::string(to_string(type)) + " but it is declared as " +
               std::string(to_string(e->type)));
  }
  return *e;
}

void ParseResults::own_texts() {
  for (std::size_t i = 0; i < values_.size(); ++i) {
    StoredValue& value = values_[i];
    // The taken mark is tested first because it is SIZE_MAX and no index into entries_.
    if (value.index == taken || entries_[value.index].type != ValueType::Text) continue;
    owned_texts_.emplace_front(value.text);
    value.text = owned_texts_.front();
  }
}

// Leaves the count and the stored texts alone, so remove_first_at can call this and still read the
// first text afterwards. With values of declarations 0, 1, 0, dropping 0 marks the first and
// third.
void ParseResults::drop_values(std::size_t index) {
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (values_[i].index == index) values_[i].index = taken;
  }
}

}  // namespace corvane::argparse

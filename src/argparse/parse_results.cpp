#include "argparse/parse_results.hpp"

#include <cstdio>
#include <cstdlib>

#include "argparse/quote.hpp"

namespace argparse {

// Most identifiers hold one value, so the first lives inline and only lists spill over.
struct ParseResults::Entry {
  std::string_view id;
  ValueType type = ValueType::Text;
  std::size_t count = 0;
  Value first;
  std::vector<Value> more;

  void clear() {
    count = 0;
    first = Value{};
    more.clear();
  }
};

struct ParseResults::Subcommand {
  std::string name;
  ParseResults results;
};

namespace {

ValueType type_of(const Value& value) {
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

ParseResults::ParseResults() = default;
ParseResults::ParseResults(ParseResults&&) noexcept = default;
ParseResults& ParseResults::operator=(ParseResults&&) noexcept = default;

ParseResults::~ParseResults() {
  // Unlink nested levels one by one so that a deep chain never recurses.
  std::unique_ptr<Subcommand> level = std::move(subcommand_);
  while (level) {
    std::unique_ptr<Subcommand> next = std::move(level->results.subcommand_);
    level = std::move(next);
  }
}

void ParseResults::declare(std::string_view id, ValueType type) {
  Entry& e = entries_.emplace_back();
  e.id = id;
  e.type = type;
}

void ParseResults::push(std::string_view id, Value value) {
  Entry* e = find(id);
  if (e == nullptr) defect("pushing to undeclared identifier", id);
  push_at(static_cast<std::size_t>(e - entries_.data()), std::move(value));
}

void ParseResults::set_subcommand(std::string name, ParseResults results) {
  subcommand_ = std::make_unique<Subcommand>(Subcommand{std::move(name), std::move(results)});
}

void ParseResults::reserve(std::size_t n) { entries_.reserve(n); }

std::size_t ParseResults::count_at(std::size_t index) const { return entries_[index].count; }

void ParseResults::push_at(std::size_t index, Value value) {
  Entry& e = entries_[index];
  if (type_of(value) != e.type) {
    defect("pushing a value of type " + std::string(to_string(type_of(value))) + " to identifier",
           e.id, " declared as " + std::string(to_string(e.type)));
  }
  if (e.count == 0) {
    e.first = std::move(value);
  } else {
    e.more.push_back(std::move(value));
  }
  ++e.count;
}

ParseResults& ParseResults::select_subcommand(std::string name) {
  subcommand_ = std::make_unique<Subcommand>(Subcommand{std::move(name), ParseResults{}});
  return subcommand_->results;
}

std::optional<std::string_view> ParseResults::subcommand_name() const {
  if (!subcommand_) return std::nullopt;
  return std::string_view(subcommand_->name);
}

std::optional<std::pair<std::string, ParseResults>> ParseResults::remove_subcommand() {
  if (!subcommand_) return std::nullopt;
  std::unique_ptr<Subcommand> taken = std::move(subcommand_);
  return std::pair<std::string, ParseResults>(std::move(taken->name), std::move(taken->results));
}

const ParseResults* ParseResults::subcommand_results() const {
  return subcommand_ ? &subcommand_->results : nullptr;
}

ParseResults* ParseResults::subcommand_results() {
  return subcommand_ ? &subcommand_->results : nullptr;
}

bool ParseResults::contains_id(std::string_view id) const {
  const Entry* e = find(id);
  return e != nullptr && e->count > 0;
}

const ParseResults::Entry* ParseResults::find(std::string_view id) const {
  for (const Entry& e : entries_) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

ParseResults::Entry* ParseResults::find(std::string_view id) {
  for (Entry& e : entries_) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

ParseResults::Entry& ParseResults::entry_for_take(std::string_view id, ValueType type) {
  Entry* e = find(id);
  if (e == nullptr) defect("taking undeclared identifier", id);
  if (e->type != type) {
    defect("taking identifier", id,
           " as " + std::string(to_string(type)) + " but it is declared as " +
               std::string(to_string(e->type)));
  }
  return *e;
}

std::optional<Value> ParseResults::take_first(std::string_view id, ValueType type) {
  Entry& e = entry_for_take(id, type);
  if (e.count == 0) return std::nullopt;
  std::optional<Value> out(std::move(e.first));
  e.clear();
  return out;
}

std::vector<Value> ParseResults::take_values(std::string_view id, ValueType type) {
  Entry& e = entry_for_take(id, type);
  std::vector<Value> out;
  if (e.count == 0) return out;
  out.reserve(e.count);
  out.push_back(std::move(e.first));
  for (Value& v : e.more) out.push_back(std::move(v));
  e.clear();
  return out;
}

}  // namespace argparse

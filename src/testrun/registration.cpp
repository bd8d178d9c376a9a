#include "testrun/registration.hpp"

#include <algorithm>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testrun/runner.hpp"
#include "text/escape.hpp"

namespace corvane::testrun {
namespace {

// Registrations run during static initialisation, in an order across files that
// nothing fixes; these are constant-initialised, so they are in place before any.
constinit const CaseRegistration* first_registration = nullptr;
constinit const CaseRegistration* last_registration = nullptr;

// The names of table rows, and their registrations, made at registration; a deque
// never moves what it holds.
std::deque<std::string>& row_names() {
  static std::deque<std::string> names;
  return names;
}

// Each case's list of tags; a deque never moves what it holds.
std::deque<std::vector<std::string_view>>& tag_lists() {
  static std::deque<std::vector<std::string_view>> lists;
  return lists;
}

bool is_c0_or_delete(char32_t code_point) { return code_point < 0x20 || code_point == 0x7F; }

// A name is one line of a listing, which CTest's discovery reads back: a control
// character in a row's label is written as its number (a tab too, as "\x09"), and so
// is a byte that is not UTF-8, which no listing or report could show as it is.
constexpr text::EscapePolicy label_escapes{
    {}, is_c0_or_delete, /*ascii_as_byte=*/true, text::InvalidBytes::Hex, text::HexCase::Lower};

// A row's registration with the descriptor it points to.
struct RowRegistration {
  explicit RowRegistration(const CaseDescriptor& row) : descriptor(row), registration(descriptor) {}
  CaseDescriptor descriptor;
  CaseRegistration registration;
};

std::deque<RowRegistration>& row_registrations() {
  static std::deque<RowRegistration> registrations;
  return registrations;
}

// What a case's own process looks for: its one case, found without sorting (or even
// copying) the others.
const CaseDescriptor* registered_case_named(std::string_view name) {
  for (const CaseRegistration* entry = first_registration; entry != nullptr;
       entry = entry->next()) {
    if (entry->descriptor().name == name) return &entry->descriptor();
  }
  return nullptr;
}

// The registry a whole run needs, sorted once; made only by the process that runs it.
std::span<const CaseDescriptor> sorted_registry() {
  // The entries are sorted as pointers, then copied once in their order: a descriptor
  // is a dozen words, which a sort would move about at every step.
  std::vector<const CaseDescriptor*> order;
  for (const CaseRegistration* entry = first_registration; entry != nullptr;
       entry = entry->next()) {
    order.push_back(&entry->descriptor());
  }
  std::stable_sort(
      order.begin(), order.end(),
      [](const CaseDescriptor* a, const CaseDescriptor* b) { return a->name < b->name; });
  static std::vector<CaseDescriptor> sorted;
  sorted.clear();
  sorted.reserve(order.size());
  for (const CaseDescriptor* descriptor : order) sorted.push_back(*descriptor);
  return sorted;
}

}  // namespace

namespace detail {

std::span<const std::string_view> keep_tags(std::span<const std::string_view> tags) {
  return tag_lists().emplace_back(tags.begin(), tags.end());
}

void register_row(const CaseDescriptor& table, std::size_t row, std::string_view label) {
  std::string& name = row_names().emplace_back(table.name);
  name += "::";
  text::append_escaped(name, label, label_escapes);
  CaseDescriptor descriptor = table;
  descriptor.name = name;
  descriptor.row = row;
  row_registrations().emplace_back(descriptor);
}

std::vector<std::string_view> type_labels(std::string_view spelled) {
  if (spelled.starts_with('(') && spelled.ends_with(')'))
    spelled = spelled.substr(1, spelled.size() - 2);
  std::vector<std::string_view> labels;
  const auto take = [&](std::string_view label) {
    while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    labels.push_back(label);
  };
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t at = 0; at < spelled.size(); ++at) {
    const char c = spelled[at];
    if (c == '<' || c == '(' || c == '[' || c == '{') ++depth;
    if (c == '>' || c == ')' || c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) {
      take(spelled.substr(start, at - start));
      start = at + 1;
    }
  }
  take(spelled.substr(start));
  return labels;
}

void register_numbered_row(const CaseDescriptor& table, std::size_t row, std::size_t count) {
  const std::string last = std::to_string(count == 0 ? 0 : count - 1);
  std::string label = std::to_string(row);
  label.insert(0, last.size() - label.size(), '0');
  register_row(table, row, label);
}

}  // namespace detail

CaseRegistration::CaseRegistration(const CaseDescriptor& descriptor) : descriptor_(&descriptor) {
  if (last_registration == nullptr) {
    first_registration = this;
  } else {
    last_registration->next_ = this;
  }
  last_registration = this;
}

int run_registered(int argc, const char* const* argv) {
  return detail::run_suite_of(argc, argv, registered_case_named, sorted_registry);
}

}  // namespace corvane::testrun

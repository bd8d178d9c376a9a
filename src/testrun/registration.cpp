#include "testrun/registration.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "testrun/runner.hpp"
#include "text/escape.hpp"

namespace corvane::testrun {
namespace {

// Built on first use: registrations run during static initialisation, in an order
// across files that nothing fixes.
std::vector<CaseDescriptor>& registry() {
  static std::vector<CaseDescriptor> cases;
  return cases;
}

// The names of table rows, made at registration; a deque never moves what it holds.
std::deque<std::string>& row_names() {
  static std::deque<std::string> names;
  return names;
}

bool is_c0_or_delete(char32_t code_point) { return code_point < 0x20 || code_point == 0x7F; }

// A name is one line of a listing, which CTest's discovery reads back: a control
// character in a row's label is written as its number (a tab too, as "\x09"), and so
// is a byte that is not UTF-8, which no listing or report could show as it is.
constexpr text::EscapePolicy label_escapes{
    {}, is_c0_or_delete, /*ascii_as_byte=*/true, text::InvalidBytes::Hex, text::HexCase::Lower};

}  // namespace

namespace detail {

void register_row(const CaseDescriptor& table, std::size_t row, std::string_view label) {
  std::string& name = row_names().emplace_back(table.name);
  name += "::";
  text::append_escaped(name, label, label_escapes);
  CaseDescriptor descriptor = table;
  descriptor.name = name;
  descriptor.row = row;
  registry().push_back(descriptor);
}

void register_numbered_row(const CaseDescriptor& table, std::size_t row, std::size_t count) {
  const std::string last = std::to_string(count == 0 ? 0 : count - 1);
  std::string label = std::to_string(row);
  label.insert(0, last.size() - label.size(), '0');
  register_row(table, row, label);
}

}  // namespace detail

CaseRegistration::CaseRegistration(const CaseDescriptor& descriptor) {
  registry().push_back(descriptor);
}

int run_registered(int argc, const char* const* argv) {
  std::vector<CaseDescriptor> sorted = registry();
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [](const CaseDescriptor& a, const CaseDescriptor& b) { return a.name < b.name; });
  return run_suite(argc, argv, sorted);
}

}  // namespace corvane::testrun

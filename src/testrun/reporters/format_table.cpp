#include "testrun/reporters/format_table.hpp"

#include <iterator>

#include "testrun/reporters/json_report.hpp"
#include "testrun/reporters/junit_report.hpp"
#include "testrun/reporters/pretty_report.hpp"
#include "testrun/reporters/terse_report.hpp"

namespace corvane::testrun {
namespace {

template <typename Report>
std::unique_ptr<RunListener> make(OutputWriter& out, const ReportSettings& settings) {
  return std::make_unique<Report>(out, settings);
}

constexpr FormatEntry table[] = {
    {OutputFormat::Pretty, "pretty", "Print verbose output", false, false, false,
     make<PrettyReport>},
    {OutputFormat::Terse, "terse", "Display one character per test", false, false, false,
     make<TerseReport>},
    {OutputFormat::Json, "json", "Output a json document", true, true, true, make<JsonReport>},
    {OutputFormat::Junit, "junit", "Output a JUnit document", true, true, true, make<JunitReport>},
};

constexpr auto format_count = static_cast<std::size_t>(OutputFormat::Count);

// A format is found by its place in the table, so the rows stand in the order of the
// enumeration, one each; a format added without its row stops the build here. (Whether a
// row's writer is set is not asked: a sanitizer build of g++ cannot compare a function's
// address at compile time, and every format's writer is run by the tests.)
constexpr bool rows_in_format_order() {
  for (std::size_t i = 0; i < std::size(table); ++i) {
    if (static_cast<std::size_t>(table[i].format) != i) return false;
    if (table[i].name.empty()) return false;
  }
  return true;
}
static_assert(std::size(table) == format_count,
              "every OutputFormat needs its row in the format table, and every row a format");
static_assert(rows_in_format_order(),
              "the format table holds one named row per OutputFormat, in the enumeration's order");

}  // namespace

std::span<const FormatEntry> format_table() { return table; }

const FormatEntry* find_format(std::string_view name) {
  for (const FormatEntry& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

const FormatEntry& format_entry(OutputFormat format) {
  const auto index = static_cast<std::size_t>(format);
  return table[index < format_count ? index : 0];
}

}  // namespace corvane::testrun

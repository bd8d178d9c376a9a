#include "testrun/reporters/format_table.hpp"

#include <array>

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

constexpr std::array<FormatEntry, 4> table{{
    {OutputFormat::Pretty, "pretty", false, false, make<PrettyReport>},
    {OutputFormat::Terse, "terse", false, false, make<TerseReport>},
    {OutputFormat::Json, "json", true, true, make<JsonReport>},
    {OutputFormat::Junit, "junit", true, true, make<JunitReport>},
}};

}  // namespace

std::span<const FormatEntry> format_table() { return table; }

const FormatEntry* find_format(std::string_view name) {
  for (const FormatEntry& entry : table) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

const FormatEntry& format_entry(OutputFormat format) {
  for (const FormatEntry& entry : table) {
    if (entry.format == format) return entry;
  }
  return table.front();
}

}  // namespace corvane::testrun

#pragma once
// The output formats, one row each. Everything that knows a format reads its row: the
// reading of `--format` and its refusal, the help's value list, whether the run keeps
// the output of passing cases, and the writer. A new format is its writer and its row.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace corvane::testrun {

class OutputWriter;
class RunListener;
struct ReportSettings;

/// `--format` (or `-q`).
enum class OutputFormat : std::uint8_t {
  Pretty,
  Terse,
  Json,
  Junit,
  Count,  ///< not a format: the number of those above, for the check that each has its row
};

struct FormatEntry {
  OutputFormat format;
  std::string_view name;     ///< the `--format` value
  std::string_view meaning;  ///< what help says of it
  bool development_channel;  ///< needs `-Z unstable-options`
  bool machine_readable;     ///< standard output holds the format's document alone
  bool keeps_passed_output;  ///< the document holds the output of passing cases too
  /// The format's listener, writing to `out` (standard output).
  std::unique_ptr<RunListener> (*make)(OutputWriter& out, const ReportSettings& settings);
};

/// Every format, in the order `--format` help lists them.
std::span<const FormatEntry> format_table();

/// The entry named `name`, or null.
const FormatEntry* find_format(std::string_view name);

/// The entry of `format`.
const FormatEntry& format_entry(OutputFormat format);

}  // namespace corvane::testrun

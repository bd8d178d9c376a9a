#pragma once
// The output formats, one entry each: how `--format` names it and how it is built.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace corvane::testrun {

class OutputWriter;
class RunListener;
struct ReportSettings;

/// `--format` (or `-q`).
enum class OutputFormat : std::uint8_t { Pretty, Terse, Json, Junit };

struct FormatEntry {
  OutputFormat format;
  std::string_view name;     ///< the `--format` value
  bool development_channel;  ///< needs `-Z unstable-options`
  bool machine_readable;     ///< standard output holds the format's document alone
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

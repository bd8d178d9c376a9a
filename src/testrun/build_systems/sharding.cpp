/*
 * Turns a pair of environment values into a shard and picks that shard's cases out of a selection.
 * resolve_shard checks presence first, then the total, then the index against it, so the first
 * problem found is the one reported. shard_selection takes positions modulo the total and relies
 * on the non-zero total that resolve_shard ensures.
 */
#include "testrun/build_systems/sharding.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

#include "testrun/text_helpers/display_text.hpp"
#include "testrun/text_helpers/unsigned_number.hpp"

namespace corvane::testrun {
namespace {

std::string shown(std::string_view name, const std::optional<std::string>& value) {
  return std::string(name) + " is `" + display_text(value.value_or("")) + "`";
}

std::optional<std::size_t> whole_number(const std::string& text) {
  // The result is a variant: any alternative other than uint64_t counts as no number. The upper
  // bound matters where size_t is narrower than 64 bits.
  const auto number = read_unsigned(text);
  const auto* value = std::get_if<std::uint64_t>(&number);
  if (value == nullptr || *value > std::numeric_limits<std::size_t>::max()) return std::nullopt;
  return static_cast<std::size_t>(*value);
}

}  // namespace

std::variant<std::optional<Shard>, BadShard> resolve_shard(const ShardVariables& variables) {
  const auto& [total_name, index_name, total, index] = variables;
  if (!total && !index) return std::optional<Shard>{};
  // One variable without the other means the caller's set-up is broken; running every
  // case in each process would hide that and multiply the work.
  if (!total)
    return BadShard{shown(index_name, index) + " but " + std::string(total_name) + " is not set"};
  if (!index)
    return BadShard{shown(total_name, total) + " but " + std::string(index_name) + " is not set"};
  const auto total_number = whole_number(*total);
  if (!total_number || *total_number == 0) {
    return BadShard{shown(total_name, total) + ", should be a positive integer"};
  }
  const auto index_number = whole_number(*index);
  if (!index_number || *index_number >= *total_number) {
    return BadShard{shown(index_name, index) + ", should be a whole number below " +
                    std::string(total_name) + " (" + std::to_string(*total_number) + ")"};
  }
  return std::optional<Shard>{Shard{*index_number, *total_number}};
}

Selection shard_selection(const Selection& selection, const Shard& shard) {
  Selection part;
  part.filtered_out = selection.filtered_out;
  // With total 3 and index 1, seven cases leave positions 1 and 4 here, and the other five raise
  // filtered_out. Processes that see the same order and total together cover each case exactly
  // once.
  for (std::size_t position = 0; position < selection.cases.size(); ++position) {
    if (position % shard.total == shard.index) {
      part.cases.push_back(selection.cases[position]);
    } else {
      ++part.filtered_out;
    }
  }
  return part;
}

int touch_shard_status_file(const std::string& path) {
  // Appending nothing creates a missing file and never truncates an existing one.
  std::FILE* file = std::fopen(path.c_str(), "a");
  // A failure that leaves errno at 0 becomes EIO, because 0 would read as success.
  if (file == nullptr) return errno != 0 ? errno : EIO;
  return std::fclose(file) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

}  // namespace corvane::testrun

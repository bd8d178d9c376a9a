#pragma once
// Splitting one selection across several processes, by the protocol that build systems
// and other test frameworks share: every process sees the same total and its own
// index, and runs the cases whose position in the selection falls to its index.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "testrun/host/environment.hpp"
#include "testrun/scheduling/selection.hpp"

namespace corvane::testrun {

/// This process's part of a sharded run: index < total.
struct Shard {
  std::size_t index = 0;
  std::size_t total = 1;
};

/// Shard variables that cannot be used; `message` names them and their values.
struct BadShard {
  std::string message;
};

/// No shard when neither variable is set; a shard when both hold whole numbers with
/// the index below a total of at least 1; otherwise why not.
std::variant<std::optional<Shard>, BadShard> resolve_shard(const ShardVariables& variables);

/// Keeps the cases whose position in `selection` modulo the total equals the index;
/// the others are counted as filtered out.
Selection shard_selection(const Selection& selection, const Shard& shard);

/// Creates the shard status file when it does not exist, leaving its contents alone;
/// the file only tells the caller that this runner understands sharding. Returns the
/// system's error number, 0 on success.
int touch_shard_status_file(const std::string& path);

}  // namespace corvane::testrun

/*
 * Reads the process's environment once into a RunnerEnvironment that owns its strings. A
 * short-lived index scans `environ` by first letter and hands out views into it; the readers copy
 * those views or reduce them to flags before the index goes. Values stay as text here, so numbers
 * are neither parsed nor checked. Temporary directories taken from variables pass through
 * anchored_path.
 */
#include "testrun/host/environment.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "testrun/host/start_paths.hpp"

namespace corvane::testrun {
namespace {

// getenv looks through the whole environment for each name, and a run reads some
// twenty: the entries that begin with a name's first letter are gathered in one pass,
// the first time a name of that letter is asked for, and searched among themselves.
// The first entry of a name is its value, as getenv has it.
class EnvironmentIndex {
 public:
  // A variable set to nothing gives an empty view, while an unset one gives nullopt, and callers
  // rely on the difference. The view points into the environment's own storage, so it must be
  // copied before that variable is changed.
  std::optional<std::string_view> find(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const std::vector<std::string_view>& entries = entries_beginning_with(name.front());
    for (const std::string_view entry : entries) {
      // The size test comes first to keep the index in range. For "TERM", the entry "TERM=dumb"
      // has '=' at index 4 and yields "dumb" from index 5, while "TERMINAL=x" fails at index 4.
      if (entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name))
        return entry.substr(name.size() + 1);
    }
    return std::nullopt;
  }

 private:
  // The reference points into letters_, which may reallocate when another letter is added, so it
  // is good only until the next call.
  const std::vector<std::string_view>& entries_beginning_with(char letter) {
    for (const auto& [first, entries] : letters_) {
      if (first == letter) return entries;
    }
    // The letter is recorded even when no entry begins with it, so asking again does not repeat
    // the scan.
    auto& [first, entries] = letters_.emplace_back(letter, std::vector<std::string_view>{});
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      if (**entry == letter) entries.emplace_back(*entry);
    }
    return entries;
  }

  std::vector<std::pair<char, std::vector<std::string_view>>> letters_;
};

std::optional<std::string> optional_text(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  return std::string(*value);
}

// Only the exact text "0" counts as off: an empty value, "00" or "false" all turn the flag on.
bool set_and_not_zero(EnvironmentIndex& environment_variables, const char* name) {
  const auto value = environment_variables.find(name);
  return value && *value != "0";
}

// The two pairs are never mixed: one variable of the first pair, even an empty one, is enough to
// ignore the gtest pair. With neither set, the gtest names are reported whether or not those
// variables exist.
ShardVariables read_shard_variables(EnvironmentIndex& environment_variables) {
  ShardVariables shards;
  shards.total = optional_text(environment_variables.find(total_shards_variable));
  shards.index = optional_text(environment_variables.find(shard_index_variable));
  if (shards.total || shards.index) return shards;
  shards.total_name = gtest_total_shards_variable;
  shards.index_name = gtest_shard_index_variable;
  shards.total = optional_text(environment_variables.find(gtest_total_shards_variable));
  shards.index = optional_text(environment_variables.find(gtest_shard_index_variable));
  return shards;
}

RunnerEnvironment read_variables(EnvironmentIndex& environment_variables) {
  RunnerEnvironment environment;
  if (const auto threads = environment_variables.find(threads_variable))
    environment.threads = std::string(*threads);
  environment.no_capture = set_and_not_zero(environment_variables, nocapture_variable);
  environment.backtrace = set_and_not_zero(environment_variables, backtrace_variable);
  environment.reuse_threads = set_and_not_zero(environment_variables, reuse_threads_variable);
  if (const auto isolate = environment_variables.find(isolate_variable))
    environment.isolate = std::string(*isolate);
  if (const auto timeout = environment_variables.find(timeout_variable))
    environment.timeout = std::string(*timeout);
  // An unset variable compares unequal to any text, so only exactly "1" gives true.
  environment.development_channel =
      environment_variables.find(unstable_variable) == std::string_view("1");
  const auto no_color = environment_variables.find("NO_COLOR");
  // NO_COLOR set to an empty value counts as not set.
  environment.no_color = no_color && !no_color->empty();
  if (const auto value = environment_variables.find(unit_time_variable))
    environment.unit_time = std::string(*value);
  if (const auto value = environment_variables.find(integration_time_variable)) {
    environment.integration_time = std::string(*value);
  }
  if (const auto value = environment_variables.find(doc_time_variable))
    environment.doc_time = std::string(*value);
  environment.tags = optional_text(environment_variables.find(tags_variable));
  environment.repeat = optional_text(environment_variables.find(repeat_variable));
  environment.dumb_terminal = environment_variables.find("TERM") == std::string_view("dumb");
  environment.shards = read_shard_variables(environment_variables);
  environment.shard_status_file =
      optional_text(environment_variables.find(shard_status_file_variable));
  environment.xml_output_file = optional_text(environment_variables.find(xml_output_file_variable));
  environment.test_only = optional_text(environment_variables.find(test_only_variable));
  environment.runner_fail_fast =
      optional_text(environment_variables.find(runner_fail_fast_variable));
  environment.premature_exit_file =
      optional_text(environment_variables.find(premature_exit_file_variable));
  const auto own_temporary = environment_variables.find(test_tmpdir_variable);
  const auto temporary = environment_variables.find("TMPDIR");
  // Empty values fall through to the next choice: test_tmpdir_variable, then TMPDIR, then the
  // fallback. Only the first marks the directory as required.
  if (own_temporary && !own_temporary->empty()) {
    environment.temporary_directory = anchored_path(std::string(*own_temporary));
    environment.temporary_directory_required = true;
  } else {
    environment.temporary_directory = temporary && !temporary->empty()
                                          ? anchored_path(std::string(*temporary))
                                          : std::string(fallback_temporary_directory);
  }
  return environment;
}

}  // namespace

RunnerEnvironment read_environment() {
  EnvironmentIndex environment_variables;
  return read_variables(environment_variables);
}

}  // namespace corvane::testrun

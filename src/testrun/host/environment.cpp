#include "testrun/host/environment.hpp"

#include <cstdlib>
#include <string_view>

#include "testrun/host/start_paths.hpp"

namespace corvane::testrun {
namespace {

std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

std::optional<std::string> optional_text(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  return std::string(*value);
}

bool set_and_not_zero(const char* name) {
  const auto value = variable(name);
  return value && *value != "0";
}

ShardVariables read_shard_variables() {
  ShardVariables shards;
  shards.total = optional_text(variable(total_shards_variable));
  shards.index = optional_text(variable(shard_index_variable));
  if (shards.total || shards.index) return shards;
  shards.total_name = gtest_total_shards_variable;
  shards.index_name = gtest_shard_index_variable;
  shards.total = optional_text(variable(gtest_total_shards_variable));
  shards.index = optional_text(variable(gtest_shard_index_variable));
  return shards;
}

}  // namespace

RunnerEnvironment read_environment() {
  RunnerEnvironment environment;
  if (const auto threads = variable(threads_variable)) environment.threads = std::string(*threads);
  environment.no_capture = set_and_not_zero(nocapture_variable);
  environment.backtrace = set_and_not_zero(backtrace_variable);
  environment.reuse_threads = set_and_not_zero(reuse_threads_variable);
  if (const auto isolate = variable(isolate_variable)) environment.isolate = std::string(*isolate);
  if (const auto timeout = variable(timeout_variable)) environment.timeout = std::string(*timeout);
  environment.development_channel = variable(unstable_variable) == std::string_view("1");
  const auto no_color = variable("NO_COLOR");
  environment.no_color = no_color && !no_color->empty();
  if (const auto value = variable(unit_time_variable)) environment.unit_time = std::string(*value);
  if (const auto value = variable(integration_time_variable)) {
    environment.integration_time = std::string(*value);
  }
  if (const auto value = variable(doc_time_variable)) environment.doc_time = std::string(*value);
  environment.dumb_terminal = variable("TERM") == std::string_view("dumb");
  environment.shards = read_shard_variables();
  environment.shard_status_file = optional_text(variable(shard_status_file_variable));
  environment.xml_output_file = optional_text(variable(xml_output_file_variable));
  environment.test_only = optional_text(variable(test_only_variable));
  environment.runner_fail_fast = optional_text(variable(runner_fail_fast_variable));
  environment.premature_exit_file = optional_text(variable(premature_exit_file_variable));
  const auto own_temporary = variable(test_tmpdir_variable);
  const auto temporary = variable("TMPDIR");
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

}  // namespace corvane::testrun

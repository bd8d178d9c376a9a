#pragma once
// The environment variables the runner reads, read once at the start of a run.

#include <optional>
#include <string>
#include <string_view>

namespace corvane::testrun {

/// Names of the runner's own variables.
inline constexpr const char* threads_variable = "TESTRUN_THREADS";
inline constexpr const char* nocapture_variable = "TESTRUN_NOCAPTURE";
inline constexpr const char* backtrace_variable = "TESTRUN_BACKTRACE";
inline constexpr const char* unstable_variable = "TESTRUN_UNSTABLE";
inline constexpr const char* isolate_variable = "TESTRUN_ISOLATE";
inline constexpr const char* reuse_threads_variable = "TESTRUN_REUSE_THREADS";
inline constexpr const char* timeout_variable = "TESTRUN_TIMEOUT";
inline constexpr const char* unit_time_variable = "TESTRUN_UNIT_TIME";
inline constexpr const char* integration_time_variable = "TESTRUN_INTEGRATION_TIME";
inline constexpr const char* doc_time_variable = "TESTRUN_DOC_TIME";
inline constexpr const char* tags_variable = "TESTRUN_TAGS";
inline constexpr const char* repeat_variable = "TESTRUN_REPEAT";

/// The sharding variables of build systems, and the same pair under the names that
/// GoogleTest reads; a run uses one pair, the first when any of it is set.
inline constexpr const char* total_shards_variable = "TEST_TOTAL_SHARDS";
inline constexpr const char* shard_index_variable = "TEST_SHARD_INDEX";
inline constexpr const char* gtest_total_shards_variable = "GTEST_TOTAL_SHARDS";
inline constexpr const char* gtest_shard_index_variable = "GTEST_SHARD_INDEX";
inline constexpr const char* shard_status_file_variable = "TEST_SHARD_STATUS_FILE";

/// The rest of what a build system's test protocol hands a test: a file for a JUnit
/// document, a filter, fail-fast, a file that stands while the runner runs, and the
/// test's own temporary directory.
inline constexpr const char* xml_output_file_variable = "XML_OUTPUT_FILE";
inline constexpr const char* test_only_variable = "TESTBRIDGE_TEST_ONLY";
inline constexpr const char* runner_fail_fast_variable = "TESTBRIDGE_TEST_RUNNER_FAIL_FAST";
inline constexpr const char* premature_exit_file_variable = "TEST_PREMATURE_EXIT_FILE";
inline constexpr const char* test_tmpdir_variable = "TEST_TMPDIR";

/// The pair of shard variables a run uses, with their names for messages.
struct ShardVariables {
  std::string_view total_name = total_shards_variable;
  std::string_view index_name = shard_index_variable;
  std::optional<std::string> total;
  std::optional<std::string> index;
};

/// The folder for temporary files when neither TEST_TMPDIR nor TMPDIR names one.
inline constexpr std::string_view fallback_temporary_directory = "/tmp";

/// What the environment says, before any of it is validated.
struct RunnerEnvironment {
  std::optional<std::string> threads;  ///< TESTRUN_THREADS, unread until a run needs it
  bool no_capture = false;             ///< TESTRUN_NOCAPTURE set to anything but "0"
  bool backtrace = false;              ///< TESTRUN_BACKTRACE set to anything but "0"
  bool development_channel = false;    ///< TESTRUN_UNSTABLE is "1"
  std::optional<std::string> isolate;  ///< TESTRUN_ISOLATE, unread until a run needs it
  bool reuse_threads = false;          ///< TESTRUN_REUSE_THREADS set to anything but "0"
  std::optional<std::string> timeout;  ///< TESTRUN_TIMEOUT, unread until a run needs it
  bool no_color = false;               ///< NO_COLOR set to a non-empty value
  bool dumb_terminal = false;          ///< TERM is "dumb"
  // Time thresholds per kind of case, unread unless times are reported or enforced.
  std::optional<std::string> unit_time;          ///< TESTRUN_UNIT_TIME
  std::optional<std::string> integration_time;   ///< TESTRUN_INTEGRATION_TIME
  std::optional<std::string> doc_time;           ///< TESTRUN_DOC_TIME
  std::optional<std::string> tags;               ///< TESTRUN_TAGS, as given
  std::optional<std::string> repeat;             ///< TESTRUN_REPEAT, unread until a run needs it
  ShardVariables shards;                         ///< unread until a run needs them
  std::optional<std::string> shard_status_file;  ///< TEST_SHARD_STATUS_FILE
  std::optional<std::string> xml_output_file;    ///< XML_OUTPUT_FILE
  std::optional<std::string> test_only;          ///< TESTBRIDGE_TEST_ONLY, as given
  /// TESTBRIDGE_TEST_RUNNER_FAIL_FAST, unread until a run needs it
  std::optional<std::string> runner_fail_fast;
  std::optional<std::string> premature_exit_file;  ///< TEST_PREMATURE_EXIT_FILE
  /// Where captured output spills to: TEST_TMPDIR, else TMPDIR, else
  /// `fallback_temporary_directory` (an empty value counts as unset). Read here because
  /// a case may change the environment while others run.
  std::string temporary_directory{fallback_temporary_directory};
  /// Set when `temporary_directory` is TEST_TMPDIR: the caller promised that folder,
  /// so one that cannot be used is an error rather than a reason to keep output in
  /// memory.
  bool temporary_directory_required = false;
};

/// Reads the variables of the current process.
RunnerEnvironment read_environment();

}  // namespace corvane::testrun

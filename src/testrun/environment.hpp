#pragma once
// The environment variables the runner reads, read once at the start of a run.

#include <optional>
#include <string>

namespace testrun {

/// Names of the runner's own variables.
inline constexpr const char* threads_variable = "TESTRUN_THREADS";
inline constexpr const char* nocapture_variable = "TESTRUN_NOCAPTURE";
inline constexpr const char* backtrace_variable = "TESTRUN_BACKTRACE";
inline constexpr const char* unstable_variable = "TESTRUN_UNSTABLE";
inline constexpr const char* unit_time_variable = "TESTRUN_UNIT_TIME";
inline constexpr const char* integration_time_variable = "TESTRUN_INTEGRATION_TIME";
inline constexpr const char* doc_time_variable = "TESTRUN_DOC_TIME";

/// What the environment says, before any of it is validated.
struct RunnerEnvironment {
  std::optional<std::string> threads;  ///< TESTRUN_THREADS, unread until a run needs it
  bool no_capture = false;             ///< TESTRUN_NOCAPTURE set to anything but "0"
  bool backtrace = false;              ///< TESTRUN_BACKTRACE set to anything but "0"
  bool development_channel = false;    ///< TESTRUN_UNSTABLE is "1"
  bool no_color = false;               ///< NO_COLOR set to a non-empty value
  bool dumb_terminal = false;          ///< TERM is "dumb"
  // Time thresholds per kind of case, unread unless times are reported or enforced.
  std::optional<std::string> unit_time;         ///< TESTRUN_UNIT_TIME
  std::optional<std::string> integration_time;  ///< TESTRUN_INTEGRATION_TIME
  std::optional<std::string> doc_time;          ///< TESTRUN_DOC_TIME
};

/// Reads the variables of the current process.
RunnerEnvironment read_environment();

}  // namespace testrun

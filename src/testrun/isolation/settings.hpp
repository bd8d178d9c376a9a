#pragma once
// Whether each case runs in a process of its own, and how long it may take there.

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "testrun/host/environment.hpp"

namespace corvane::testrun {

/// Cases run in child processes; a case still running after `timeout` (if any) is killed.
struct Isolation {
  std::optional<std::chrono::seconds> timeout;
};

/// An isolation or timeout variable with a value the runner cannot use; `message` is
/// the failure message that names it.
struct BadIsolationSetting {
  std::string message;
};

/// No isolation (nullopt) unless the isolation variable is "1" and `force_in_process`
/// (`--force-run-in-process`) is not given. The isolation variable may be unset, "0"
/// or "1"; the timeout variable, when set, a positive whole number of seconds. Both
/// are checked even when the run stays in-process, so a typo never goes unnoticed.
std::variant<std::optional<Isolation>, BadIsolationSetting> resolve_isolation(
    const RunnerEnvironment& environment, bool force_in_process);

}  // namespace corvane::testrun

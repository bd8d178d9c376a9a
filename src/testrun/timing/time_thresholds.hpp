#pragma once
// When a case counts as slow: warning and critical times per kind of case.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "testrun/case.hpp"
#include "testrun/host/environment.hpp"

namespace corvane::testrun {

/// How a case's time compares with the thresholds of its kind.
enum class TimeLevel : std::uint8_t { Normal, Warning, Critical };

/// The two thresholds of one kind; a time strictly past one reaches its level.
struct Thresholds {
  std::chrono::milliseconds warning;
  std::chrono::milliseconds critical;
};

/// The thresholds a case is judged by, and the name of the kind they belong to.
struct KindThresholds {
  const Thresholds& limits;
  std::string_view kind_name;  ///< "unit", "integration" or "documentation"
};

/// The thresholds of every kind.
struct TimeThresholds {
  Thresholds unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
  Thresholds integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  Thresholds documentation{std::chrono::milliseconds(300), std::chrono::milliseconds(500)};

  /// Those of `kind`; a case of no declared kind counts as a unit case, the strictest,
  /// so that forgetting the kind never hides a slow case.
  KindThresholds of(CaseKind kind) const;
  TimeLevel judge(CaseKind kind, std::chrono::nanoseconds elapsed) const;
};

/// A threshold variable that does not read WARN_MS,CRITICAL_MS; `message` names it.
struct BadTimeThresholds {
  std::string message;
};

/// The defaults, overridden by each of the three variables that is set.
std::variant<TimeThresholds, BadTimeThresholds> read_time_thresholds(
    const RunnerEnvironment& environment);

}  // namespace corvane::testrun

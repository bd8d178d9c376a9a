/*
 * Judges how long a case took against a warning and a critical time for its kind. The pairs start
 * at their defaults; reading the environment replaces each one whose variable is set, and stops at
 * the first that does not parse. A judgement then picks the pair by kind and compares in
 * nanoseconds.
 */
#include "testrun/timing/time_thresholds.hpp"

#include <optional>
#include <string_view>

#include "testrun/text_helpers/display_text.hpp"
#include "testrun/text_helpers/unsigned_number.hpp"

namespace corvane::testrun {
namespace {

// Milliseconds beyond this would overflow the nanosecond comparisons; a day is
// far past any sensible threshold anyway.
constexpr std::uint64_t max_milliseconds = 86'400'000;

std::optional<std::chrono::milliseconds> milliseconds(std::string_view text) {
  const auto number = read_unsigned(text);
  const auto* value = std::get_if<std::uint64_t>(&number);
  if (value == nullptr || *value > max_milliseconds) return std::nullopt;
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(*value));
}

std::optional<Thresholds> parse_pair(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto warning = milliseconds(text.substr(0, comma));
  const auto critical = milliseconds(text.substr(comma + 1));
  // Equal times are allowed and leave no Warning level: with `100,100` a case of 100 ms is Normal
  // and a longer one Critical.
  if (!warning || !critical || *warning > *critical) return std::nullopt;
  return Thresholds{*warning, *critical};
}

}  // namespace

// The result refers into this object, so it must not outlive it.
KindThresholds TimeThresholds::of(CaseKind kind) const {
  switch (kind) {
    case CaseKind::Integration:
      return {integration, "integration"};
    case CaseKind::Document:
      return {documentation, "documentation"};
    case CaseKind::Unit:
    case CaseKind::Unknown:
      break;
  }
  return {unit, "unit"};
}

TimeLevel TimeThresholds::judge(CaseKind kind, std::chrono::nanoseconds elapsed) const {
  const Thresholds& limits = of(kind).limits;
  // Critical is tested first, since with warning not above critical a time past critical is past
  // both.
  if (elapsed > limits.critical) return TimeLevel::Critical;
  if (elapsed > limits.warning) return TimeLevel::Warning;
  return TimeLevel::Normal;
}

std::variant<TimeThresholds, BadTimeThresholds> read_time_thresholds(
    const RunnerEnvironment& environment) {
  TimeThresholds thresholds;
  const struct {
    const char* name;
    const std::optional<std::string>& value;
    Thresholds& target;
  } variables[] = {
      {unit_time_variable, environment.unit_time, thresholds.unit},
      {integration_time_variable, environment.integration_time, thresholds.integration},
      {doc_time_variable, environment.doc_time, thresholds.documentation},
  };
  for (const auto& variable : variables) {
    // Unset keeps the default; set but empty has no comma, so it is an error.
    if (!variable.value) continue;
    const auto pair = parse_pair(*variable.value);
    if (!pair) {
      return BadTimeThresholds{
          std::string(variable.name) + " is `" + display_text(*variable.value) +
          "`, should be WARN_MS,CRITICAL_MS: two whole numbers of milliseconds "
          "with the first not above the second"};
    }
    // `target` refers into `thresholds`, so this changes the result although the array is const.
    variable.target = *pair;
  }
  return thresholds;
}

}  // namespace corvane::testrun

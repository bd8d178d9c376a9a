/*
 * Settles from the environment and the in-process override whether cases are isolated and with
 * what timeout. Both variables are checked first, and the first bad one ends the work with its
 * message; only then is the choice made.
 */
#include "testrun/isolation/settings.hpp"

#include "testrun/text_helpers/display_text.hpp"
#include "testrun/text_helpers/unsigned_number.hpp"

namespace corvane::testrun {
namespace {

// Far beyond any useful timeout, and small enough that no clock arithmetic overflows.
constexpr std::uint64_t longest_timeout_seconds = std::uint64_t{1} << 32;

BadIsolationSetting bad_value(const char* variable, const std::string& value,
                              std::string_view should_be) {
  return {std::string(variable) + " is `" + display_text(value) + "`, should be " +
          std::string(should_be)};
}

}  // namespace

std::variant<std::optional<Isolation>, BadIsolationSetting> resolve_isolation(
    const RunnerEnvironment& environment, bool force_in_process) {
  // An unset variable compares unequal to "1", so unset and "0" both give false; the next test
  // tells them from a bad value.
  const bool isolate = environment.isolate == std::string_view("1");
  if (environment.isolate && !isolate && *environment.isolate != "0") {
    return bad_value(isolate_variable, *environment.isolate, "0 or 1");
  }
  Isolation isolation;
  if (environment.timeout) {
    const auto seconds = read_unsigned(*environment.timeout);
    const auto* value = std::get_if<std::uint64_t>(&seconds);
    // The bound itself is accepted: 4294967296 seconds is about 4.3e18 nanoseconds, under the
    // 9.2e18 a signed 64-bit count holds.
    if (value == nullptr || *value == 0 || *value > longest_timeout_seconds) {
      return bad_value(timeout_variable, *environment.timeout, "a positive integer (seconds)");
    }
    isolation.timeout = std::chrono::seconds(static_cast<std::chrono::seconds::rep>(*value));
  }
  if (!isolate || force_in_process) return std::optional<Isolation>();
  return std::optional<Isolation>(isolation);
}

}  // namespace corvane::testrun

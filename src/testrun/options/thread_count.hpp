#pragma once
// How many cases run at once.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane::testrun {

/// A thread-count variable that does not hold a positive whole number; `message`
/// is the failure message that names it.
struct BadThreadCount {
  std::string message;
};

/// `--test-threads` when given; else the value of the thread-count variable when
/// set; else the number of logical processors, or 1 when the system reports none.
std::variant<std::size_t, BadThreadCount> resolve_thread_count(
    std::optional<std::size_t> option, const std::optional<std::string>& variable,
    unsigned hardware_threads);

}  // namespace corvane::testrun

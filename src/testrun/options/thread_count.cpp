/*
 * Settles the thread count from the first source present, which decides alone: a bad variable is
 * refused, not passed over for the processor count.
 */
#include "testrun/options/thread_count.hpp"

#include <limits>

#include "testrun/host/environment.hpp"
#include "testrun/text_helpers/display_text.hpp"
#include "testrun/text_helpers/unsigned_number.hpp"

namespace corvane::testrun {

std::variant<std::size_t, BadThreadCount> resolve_thread_count(
    std::optional<std::size_t> option, const std::optional<std::string>& variable,
    unsigned hardware_threads) {
  // Not checked for 0, which `read_options` refuses; a malformed variable goes unnoticed here.
  if (option) return *option;
  if (variable) {
    const auto count = read_unsigned(*variable);
    const auto* value = std::get_if<std::uint64_t>(&count);
    // The null test must precede the dereferences. The upper bound matters where size_t has 32
    // bits: 4294967297 would otherwise be cast to 1.
    if (value == nullptr || *value == 0 || *value > std::numeric_limits<std::size_t>::max()) {
      return BadThreadCount{std::string(threads_variable) + " is `" + display_text(*variable) +
                            "`, should be a positive integer"};
    }
    return static_cast<std::size_t>(*value);
  }
  return hardware_threads == 0 ? std::size_t{1} : std::size_t{hardware_threads};
}

}  // namespace corvane::testrun

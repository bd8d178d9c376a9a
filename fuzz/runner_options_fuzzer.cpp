// Fuzzes the runner's option reader; the checks live in runner_options_property.hpp.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "runner_options_property.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::stop_on_failure(fuzzing::runner_options_property(data, size));
  return 0;
}

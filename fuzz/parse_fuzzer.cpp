// Fuzzes the parse entry with argument vectors; the checks live in parse_property.hpp.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "parse_property.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::stop_on_failure(fuzzing::parse_property(data, size));
  return 0;
}

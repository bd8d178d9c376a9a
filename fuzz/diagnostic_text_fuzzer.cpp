// Fuzzes the diagnostic text of texts; the checks live in diagnostic_text_property.hpp.

#include <cstddef>
#include <cstdint>

#include "diagnostic_text_property.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::stop_on_failure(fuzzing::diagnostic_text_property(data, size));
  return 0;
}

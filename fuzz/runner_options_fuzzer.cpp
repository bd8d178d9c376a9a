// The runner's option reader on any option vector: it reads, asks for help or refuses,
// and a refusal always has a message.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "argument_vector.hpp"
#include "fuzz_check.hpp"
#include "testrun/options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> args = fuzzing::split_words(data, size);
  for (bool development_channel : {false, true}) {
    testrun::ReadOutcome outcome = testrun::read_options(args, development_channel);
    if (const auto* refusal = std::get_if<testrun::Refusal>(&outcome)) {
      FUZZ_CHECK(!refusal->message.empty());
      FUZZ_CHECK(refusal->message.find('\n') == std::string_view::npos);
    } else if (const auto* options = std::get_if<testrun::Options>(&outcome)) {
      FUZZ_CHECK(!options->test_threads || *options->test_threads > 0);
      FUZZ_CHECK(!(options->ignored && options->include_ignored));
    }
  }
  return 0;
}

// Every input a fuzzer ever stopped on, replayed through the same property checks the
// fuzz targets run, so that a mended finding stays mended in an ordinary build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostic_text_property.hpp"
#include "parse_property.hpp"
#include "runner_options_property.hpp"

namespace {

namespace fs = std::filesystem;

using Property = fuzzing::PropertyFailure (*)(const std::uint8_t*, std::size_t);

struct Target {
  std::string_view name;
  Property property;
};

const Target targets[] = {
    {"parse_fuzzer", &fuzzing::parse_property},
    {"diagnostic_text_fuzzer", &fuzzing::diagnostic_text_property},
    {"runner_options_fuzzer", &fuzzing::runner_options_property},
};

// A target without findings has no directory: git keeps no empty ones.
std::vector<fs::path> regression_inputs(std::string_view target) {
  const fs::path directory = fs::path(FUZZ_REGRESSIONS_DIR) / target;
  std::vector<fs::path> inputs;
  if (!fs::exists(directory)) return inputs;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegressions, EveryKeptInputPassesItsTargetsProperties) {
  for (const Target& target : targets) {
    for (const fs::path& input : regression_inputs(target.name)) {
      const std::string bytes = bytes_of(input);
      const auto failure =
          target.property(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      EXPECT_FALSE(failure.has_value())
          << target.name << "/" << input.filename().string() << ": " << failure.value_or("");
    }
  }
}

// Guards the replay itself: a wrong directory would make the test above pass on nothing.
TEST(FuzzRegressions, TheRunnerOptionFindingsAreFound) {
  std::vector<std::string> names;
  for (const fs::path& input : regression_inputs("runner_options_fuzzer"))
    names.push_back(input.filename());
  EXPECT_NE(std::find(names.begin(), names.end(), "newline_in_option_name"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "c1_control_in_undecodable_argument"),
            names.end());
}

// The property that caught the findings must see every kind of control character.
TEST(FuzzRegressions, ControlCharactersAreSeenInRefusals) {
  struct Case {
    std::string_view text;
    bool control;
  };
  const Case cases[] = {
      {"Unrecognized option: 'colour'", false},
      {"Unrecognized option: 'co\\nlor'", false},            // escaped, as a refusal shows it
      {"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80", false},  // U+2028 is a separator, not a control
      {"\xC2\xA0", false},                                   // U+00A0, just past the C1 range
      {"a\nb", true},
      {"\x1b[31m", true},
      {"\x7F", true},
      {std::string_view("\0", 1), true},
      {"\xC2\x80", true},    // U+0080, first C1 control
      {"x\xC2\x85y", true},  // U+0085, a line end for some readers
      {"\xC2\x9F", true},    // U+009F, last C1 control
  };
  for (const Case& c : cases)
    EXPECT_EQ(fuzzing::has_control_character(c.text), c.control) << c.text;
}

}  // namespace

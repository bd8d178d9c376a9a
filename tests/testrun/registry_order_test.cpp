// What the runner says about a registry it cannot take.

#include "testrun/scheduling/registry_order.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace testrun = corvane::testrun;

namespace {

// Every case gets the same path, so the two places in a duplicate's refusal differ only by `line`:
// 7 and 12 give suite.cpp:7 and suite.cpp:12.
testrun::CaseDescriptor at(std::string_view name, std::uint32_t line) {
  testrun::CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.source_path = "suite.cpp";
  descriptor.start_line = line;
  return descriptor;
}

struct RegistryCase {
  const char* what;
  std::vector<testrun::CaseDescriptor> registry;
  // Empty when the registry must be accepted; otherwise the whole message, compared character for
  // character.
  std::optional<std::string> refusal;
};

TEST(RegistryOrder, NamesTheFirstPairOutOfPlace) {
  // The descending row breaks order twice, c before b and then b before a, and expects only the
  // first pair. 'B' is byte 0x42 and 'b' 0x62, so "b", "B" descends.
  const RegistryCase cases[] = {
      {"empty", {}, std::nullopt},
      {"ascending", {at("a", 1), at("ab", 2), at("b", 3)}, std::nullopt},
      {"descending pair",
       {at("a", 1), at("c", 2), at("b", 3), at("a", 4)},
       "the case registry is not in ascending byte order of names: 'c' comes before 'b'"},
      {"byte order, not case-insensitive",
       {at("b", 1), at("B", 2)},
       "the case registry is not in ascending byte order of names: 'b' comes before 'B'"},
      {"a name twice",
       {at("a", 1), at("same", 7), at("same", 12)},
       "the case 'same' is registered twice, at suite.cpp:7 and at suite.cpp:12"},
      {"a name shown as one line",
       {at("x\ny", 3), at("x\ny", 4)},
       "the case 'x\\ny' is registered twice, at suite.cpp:3 and at suite.cpp:4"},
  };
  for (const RegistryCase& registry_case : cases) {
    // EXPECT rather than ASSERT lets the later rows run after a mismatch, and `what` tells which
    // row failed.
    EXPECT_EQ(testrun::registry_order_refusal(registry_case.registry), registry_case.refusal)
        << registry_case.what;
  }
}

}  // namespace

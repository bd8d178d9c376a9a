// The shuffled order is a published function of the seed and the names.

#include "testrun/scheduling/shuffle.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace testrun = corvane::testrun;

namespace {

// Values computed apart from this code (a few lines of Python following the README's
// formula), so that a change to the generator, which would change every user's
// recorded orders, cannot pass unnoticed. Bytes from 0x80 up are hashed as the
// unsigned values they are, whatever the signedness of `char`.
TEST(ShuffleKey, IsTheDocumentedFunction) {
  EXPECT_EQ(testrun::shuffle_key(0, ""), 0xf52a15e9a9b5e89bULL);
  EXPECT_EQ(testrun::shuffle_key(42, "pass_000"), 0x2eb16e58292a9b44ULL);
  EXPECT_EQ(testrun::shuffle_key(18446744073709551615ULL, "parse_send"), 0x989568de84d10560ULL);
  EXPECT_EQ(testrun::shuffle_key(42, "caf\xc3\xa9"), 0x60d5e03e5dab2d78ULL);
  EXPECT_EQ(testrun::shuffle_key(7, "\x80\xff"), 0x815ac33943c88109ULL);
}

TEST(ShuffleCases, SortsByKeyAndKeepsTheIgnoredMark) {
  testrun::CaseDescriptor cases[4];
  const std::string_view names[] = {"a", "b", "c", "d"};
  std::vector<testrun::SelectedCase> selected;
  for (std::size_t i = 0; i < 4; ++i) {
    cases[i].name = names[i];
    selected.push_back({&cases[i], i != 2});
  }
  testrun::shuffle_cases(selected, 7);
  ASSERT_EQ(selected.size(), 4U);
  for (std::size_t i = 1; i < selected.size(); ++i) {
    EXPECT_LT(testrun::shuffle_key(7, selected[i - 1].descriptor->name),
              testrun::shuffle_key(7, selected[i].descriptor->name));
  }
  for (const testrun::SelectedCase& entry : selected) {
    EXPECT_EQ(entry.run, entry.descriptor->name != "c") << entry.descriptor->name;
  }
}

}  // namespace

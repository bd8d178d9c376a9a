// A program whose thread-local variables are large: the C library keeps them at the
// top of a thread's stack, yet a case's thread and a helper thread still have their
// 8 MiB below them.

#include <cstddef>
#include <vector>

#include "fixture_case.hpp"
#include "testrun/case.hpp"
#include "testrun/helper_thread.hpp"
#include "testrun/runner.hpp"

namespace testrun = corvane::testrun;

// Outside the anonymous namespace and volatile, so that no optimiser drops it.
extern thread_local volatile char large_block[std::size_t{4} << 20];
thread_local volatile char large_block[std::size_t{4} << 20];

namespace {

constexpr std::string_view source = "tests/testrun/large_tls_fixture.cpp";

// About 1 KiB per level that the optimiser can neither drop nor turn into a loop.
int recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  frame[sizeof frame - 1] = 1;
  const int deeper = depth > 0 ? recurse(depth - 1) : 0;
  return deeper + frame[sizeof frame - 1];
}

// Deeper than the 4 MiB the block would leave of a stack it took its room from.
void goes_deep() {
  large_block[sizeof large_block - 1] = 1;
  constexpr int depth = 6000;
  if (recurse(depth) != depth + 1) testrun::fail("the recursion lost a level", {source, 33, 36});
}

void goes_deep_on_a_helper() {
  testrun::HelperThread helper(goes_deep);
  helper.join();
}

testrun::CaseDescriptor make(std::string_view name, void (*body)()) {
  return testrun::fixtures::fixture_case(source, name, body);
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<testrun::CaseDescriptor> cases{
      make("case_thread", goes_deep),
      make("helper_thread", goes_deep_on_a_helper),
  };
  return testrun::run_suite(argc, argv, cases);
}

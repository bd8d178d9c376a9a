#include "testrun/registration.hpp"

#include <algorithm>
#include <vector>

#include "testrun/runner.hpp"

namespace testrun {
namespace {

// Built on first use: registrations run during static initialisation, in an order
// across files that nothing fixes.
std::vector<CaseDescriptor>& registry() {
  static std::vector<CaseDescriptor> cases;
  return cases;
}

}  // namespace

CaseRegistration::CaseRegistration(const CaseDescriptor& descriptor) {
  registry().push_back(descriptor);
}

int run_registered(int argc, const char* const* argv) {
  std::vector<CaseDescriptor> sorted = registry();
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [](const CaseDescriptor& a, const CaseDescriptor& b) { return a.name < b.name; });
  return run_suite(argc, argv, sorted);
}

}  // namespace testrun

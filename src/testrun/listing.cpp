/*
 * Builds the listing as one string, naming cases in the order the selection holds them.
 */
#include "testrun/listing.hpp"

namespace testrun {

std::string listing_text(const Selection& selection, OutputFormat format) {
  std::string text;
  for (const SelectedCase& selected : selection.cases) {
    text += selected.descriptor->name;
    text += ": test\n";
  }
  if (format == OutputFormat::Terse) return text;
  const std::size_t count = selection.cases.size();
  // With nothing selected, the count line stands alone: "0 tests, 0 benchmarks".
  if (count > 0) text += '\n';
  text += std::to_string(count) + (count == 1 ? " test, " : " tests, ") + "0 benchmarks\n";
  return text;
}

}  // namespace testrun

#pragma once
// The `--list` output.

#include <string>

#include "testrun/options.hpp"
#include "testrun/selection.hpp"

namespace testrun {

/// "NAME: test" per selected case, then (pretty format only) an empty line when any
/// case was listed and the count line "N tests, 0 benchmarks".
std::string listing_text(const Selection& selection, OutputFormat format);

}  // namespace testrun

#pragma once
// The one descriptor shape every hand-written fixture suite builds: an integration case,
// placed where the suite says, so that a suite lists its cases in one line each.

#include <cstdint>
#include <string_view>

#include "testrun/case.hpp"

namespace corvane::testrun::fixtures {

inline CaseDescriptor fixture_case(std::string_view source, std::string_view name, void (*body)(),
                                   std::uint32_t line = 1, std::uint32_t column = 1) {
  CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.source_path = source;
  descriptor.start_line = line;
  descriptor.start_column = column;
  descriptor.kind = CaseKind::Integration;
  descriptor.body = body;
  return descriptor;
}

}  // namespace corvane::testrun::fixtures

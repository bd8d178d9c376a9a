#pragma once
// Tests of a fixture suite's output find the positions it prints by a mark at the end of
// the suite's line, so that the suite can change without the tests' numbers changing.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

namespace testrun_tests {

struct MarkedLine {
  int number = 0;  // 0 when no line carries the mark
  std::string text;
};

// The first line of the file at `path` that ends with `kind` then `marker`; a failure of
// the calling test when there is none.
inline MarkedLine marked_line(const char* path, std::string_view kind, std::string_view marker) {
  std::ifstream source(path);
  const std::string mark = std::string(kind) + std::string(marker);
  std::string line;
  for (int number = 1; std::getline(source, line); ++number)
    if (line.ends_with(mark)) return {number, line};
  ADD_FAILURE() << "no line of the suite is marked " << marker;
  return {};
}

}  // namespace testrun_tests

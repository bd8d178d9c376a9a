// A table whose row labels hold every character that a CMake list, a bracket argument,
// a quoted argument or a comment reads as its own, for CTest's discovery to register
// and run each row under its own name.

#include <string_view>

#include "testrun/testrun.hpp"

namespace {

struct Label {
  std::string_view name;
};

constexpr Label labels[] = {
    {"a;b"},          {"[open"},      {"close]"}, {"[a;b]"},     {"back\\"},
    {"back\\;slash"}, {"]=]"},        {"]==]x"},  {"end]="},     {"$x"},
    {"${y}"},         {"\"quoted\""}, {"#hash"},  {"tab\there"}, {"a;[b;\\;c]];d"},
};

}  // namespace

// Every row passes: what the discovery's check reads is which rows each CTest test runs.
TESTRUN_TABLE_CASE(hostile, labels) { testrun::check(!row.name.empty()); }

TESTRUN_CASE(plain) { testrun::check(true); }

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }

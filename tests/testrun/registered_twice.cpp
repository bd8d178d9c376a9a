// Two cases of one name, which the runner must refuse rather than run either.

#include "testrun/testrun.hpp"

namespace first {
TESTRUN_CASE(twice) {}
}  // namespace first

namespace second {
TESTRUN_CASE(twice) {}
}  // namespace second

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }

// The registered suite's second file: its case is registered from here, and listed
// first all the same.

#include "testrun/testrun.hpp"

TESTRUN_CASE(alpha_passes) { testrun::check_eq(1, 1); }

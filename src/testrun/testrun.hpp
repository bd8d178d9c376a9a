#pragma once
// The one header a suite includes: cases that register themselves, the checks they are
// written with, helper threads, and the entry that runs them.
//
//     #include "testrun/testrun.hpp"
//
//     TESTRUN_CASE(adds_two_numbers) { testrun::check_eq(1 + 1, 2); }
//
//     int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }

#include "testrun/case.hpp"
#include "testrun/checks.hpp"
#include "testrun/helper_thread.hpp"
#include "testrun/registration.hpp"
#include "testrun/runner.hpp"
#include "testrun/value_text.hpp"

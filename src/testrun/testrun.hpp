#pragma once
// The one header a suite includes: cases that register themselves (with sections, one
// per type, tagged), the checks they are written with (death checks included), the
// context shown with their failures, helper threads, and the entry that runs them.
// Matchers (`check_that`) come with "testrun/matchers.hpp", GoogleMock's with
// "testrun/gmock.hpp": each costs every file that includes it.
//
//     #include "testrun/testrun.hpp"
//
//     TESTRUN_CASE(adds_two_numbers) { testrun::check_eq(1 + 1, 2); }
//
//     int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }

#include "testrun/case.hpp"
#include "testrun/checks.hpp"
#include "testrun/context.hpp"
#include "testrun/death_checks.hpp"
#include "testrun/helper_thread.hpp"
#include "testrun/registration.hpp"
#include "testrun/runner.hpp"
#include "testrun/section.hpp"
#include "testrun/value_text.hpp"

// Suites write `testrun::check_eq`: the library's names live in `corvane::testrun`, and
// this alias keeps the short spelling. A program with a `testrun` of its own defines
// CORVANE_TESTRUN_NO_ALIAS before the include and writes `corvane::testrun::` instead.
#ifndef CORVANE_TESTRUN_NO_ALIAS
namespace testrun = corvane::testrun;
#endif

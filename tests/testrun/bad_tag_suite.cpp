// A suite with a tag no selection could name, which the runner refuses before anything
// else.

#include "testrun/testrun.hpp"

TESTRUN_CASE(fine) {}
TESTRUN_CASE(spaced_tag, testrun::tags("slow", "two words")) {}

int main(int argc, char** argv) { return testrun::run_registered(argc, argv); }

# The per-case tests as CTest itself sees them: `ctest -N` lists one test per case of the
# registry, by its name, a `ctest -R` run of the live cases runs 15 tests with one
# JUnit <testcase> each, and each test runs its case alone. Inputs: TEST_DIR (where the
# per-case tests are declared), PROGRAM (the suite) and WORK_DIR. CTest runs inside
# TEST_DIR, so its logs stay apart from those of the run that started this check.
include(${CMAKE_CURRENT_LIST_DIR}/run_checked.cmake)

run("${PROGRAM}" --list -q)
string(REGEX REPLACE ": test\n" ";" listed "${output}")
list(REMOVE_ITEM listed "")

run("${CMAKE_CTEST_COMMAND}" --test-dir "${TEST_DIR}" -N -L cli_parse_case)
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${output}")
set(registered "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "Test +#[0-9]+: " "" name "${line}")
  list(APPEND registered "${name}")
endforeach()
if(NOT registered STREQUAL listed)
  message(FATAL_ERROR "ctest -N lists:\n${registered}\nthe suite lists:\n${listed}")
endif()
list(LENGTH registered count)

file(REMOVE_RECURSE "${WORK_DIR}")
run("${CMAKE_CTEST_COMMAND}" --test-dir "${TEST_DIR}" -R "^parse_live" -j2 --output-junit "${WORK_DIR}/junit.xml")
if(NOT output MATCHES "100% tests passed, 0 tests failed out of 15\n")
  message(FATAL_ERROR "ctest -R ^parse_live did not run 15 passing tests:\n${output}")
endif()
file(READ "${WORK_DIR}/junit.xml" junit)
string(REGEX MATCHALL "<testcase name=\"parse_live_[a-z_]+\"" cases "${junit}")
list(LENGTH cases junit_count)
if(NOT junit_count EQUAL 15)
  message(FATAL_ERROR "The JUnit report holds ${junit_count} live cases, not 15:\n${junit}")
endif()

# A case whose name begins another's (parse_send, parse_send_deferred, ...) is still run
# alone by its own test.
run("${CMAKE_CTEST_COMMAND}" --test-dir "${TEST_DIR}" -R "^parse_send$" -V)
if(NOT output MATCHES ": running 1 test\n" OR output MATCHES "running [0-9]+ tests")
  message(FATAL_ERROR "ctest -R '^parse_send$' did not run that one case alone:\n${output}")
endif()
message(STATUS "ctest -N: ${count} case tests, as listed; ctest -R ^parse_live: 15 passed, 15 in JUnit; "
               "^parse_send$ ran 1 case")

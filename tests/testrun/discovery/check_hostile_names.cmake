# The per-case CTest tests of a suite whose table rows are named with what CMake reads as
# its own (";", "[", "]", "\", "]=]", "$", quotes, "#"), run by CTest: each name the suite
# lists is one test, named as the case with the prefix, that runs that case alone and
# passes, once. The names are never held in a CMake list here, which is the fault this
# shows. Inputs: PROGRAM (the suite), WORK_DIR, SCRIPT (the writer of the case tests).
set(prefix "names.")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${PROGRAM}" "-DOUTPUT=${WORK_DIR}/case_tests.cmake"
          "-DTEST_PREFIX=${prefix}" -DDISCOVERY_TIMEOUT=30 -P "${SCRIPT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Writing the case tests failed (${status}):\n${output}${errors}")
endif()
file(WRITE "${WORK_DIR}/CTestTestfile.cmake" "include([==[${WORK_DIR}/case_tests.cmake]==])\n")

# run_to(VARIABLE COMMAND...): VARIABLE is what the command printed, which succeeded.
function(run_to variable)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Failed (${status}): ${ARGN}\n${out}${err}")
  endif()
  set(${variable} "${out}" PARENT_SCOPE)
endfunction()
run_to(listing "${PROGRAM}" --list -q)
run_to(registered "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK_DIR}" -N)
run_to(ran "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK_DIR}" -V -j 4)

# How many times `needle` stands in `text`, read as text, not as a pattern.
function(count_in text needle out)
  string(LENGTH "${text}" whole)
  string(REPLACE "${needle}" "" text "${text}")
  string(LENGTH "${text}" rest)
  string(LENGTH "${needle}" length)
  math(EXPR times "(${whole} - ${rest}) / ${length}")
  set(${out} ${times} PARENT_SCOPE)
endfunction()

set(cases 0)
string(FIND "${listing}" ": test\n" end)
while(NOT end EQUAL -1)
  string(SUBSTRING "${listing}" 0 ${end} name)
  math(EXPR next "${end} + 7")
  string(SUBSTRING "${listing}" ${next} -1 listing)
  math(EXPR cases "${cases} + 1")
  count_in("${registered}" ": ${prefix}${name}\n" as_test)
  count_in("${ran}" ": test ${name} ... ok\n" as_run)
  if(NOT as_test EQUAL 1 OR NOT as_run EQUAL 1)
    message(FATAL_ERROR "The case `${name}` is ${as_test} tests named `${prefix}${name}` and ran "
                        "${as_run} times:\n${registered}${ran}")
  endif()
  string(FIND "${listing}" ": test\n" end)
endwhile()

count_in("${registered}" "\nTotal Tests: ${cases}\n" totals)
count_in("${ran}" ": running 1 test\n" alone)
count_in("${ran}" ": running " runs)
count_in("${ran}" "100% tests passed, 0 tests failed out of ${cases}\n" passed)
if(cases LESS 16 OR NOT totals EQUAL 1 OR NOT alone EQUAL cases OR NOT runs EQUAL cases OR NOT passed EQUAL 1)
  message(FATAL_ERROR "${cases} cases listed; CTest holds them once (${totals}), ran ${runs} runs, "
                      "${alone} of one case, all passed (${passed}):\n${registered}${ran}")
endif()
message(STATUS "${cases} cases, ${cases} tests of their names, each run alone once and passed")

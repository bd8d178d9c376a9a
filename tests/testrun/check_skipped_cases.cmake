# The per-case CTest tests of a suite whose cases skip themselves at run time, run by
# CTest: each skip is "Skipped", neither passed nor failed; a case that fails before its
# skip, or skips on a helper thread, is "Failed"; a passing case "Passed".
# Inputs: PROGRAM (the checks suite), WORK_DIR, SCRIPT (the writer of the case tests).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${PROGRAM}" "-DOUTPUT=${WORK_DIR}/case_tests.cmake"
          -DDISCOVERY_TIMEOUT=30 -P "${SCRIPT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Writing the case tests failed (${status}):\n${output}${errors}")
endif()
file(WRITE "${WORK_DIR}/CTestTestfile.cmake" "include([==[${WORK_DIR}/case_tests.cmake]==])\n")
execute_process(
  COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK_DIR}" -R "^(skips_|passes$)"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
foreach(expected
        "skips_at_run_time [.]+[*]+Skipped"
        "skips_in_its_fixture [.]+[*]+Skipped"
        "skips_without_a_reason [.]+[*]+Skipped"
        "skips_after_a_failed_expectation [.]+[*]+Failed"
        "skips_on_a_helper [.]+[*]+Failed"
        "passes [.]+ +Passed")
  if(NOT output MATCHES "${expected}")
    message(FATAL_ERROR "CTest did not report `${expected}`:\n${output}${errors}")
  endif()
endforeach()
message(STATUS "three skips Skipped, two failures Failed, one pass Passed")

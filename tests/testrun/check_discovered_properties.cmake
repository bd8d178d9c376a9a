# The per-case tests written for a suite with an ignored and an expected-to-fail case:
# the ignored case's test alone is disabled (CTest shows it "Not Run (Disabled)"), and
# no test carries WILL_FAIL unless asked. Inputs: PROGRAM, OUTPUT, SCRIPT (the writer).
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${PROGRAM}" "-DOUTPUT=${OUTPUT}" -DDISCOVERY_TIMEOUT=30
          -P "${SCRIPT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Writing the case tests failed (${status}):\n${output}${errors}")
endif()
file(READ "${OUTPUT}" script)
string(REGEX MATCHALL "set_tests_properties\\(\\[=*\\[[^]]*\\]=*\\] PROPERTIES DISABLED TRUE\\)" disabled
       "${script}")
set(want "set_tests_properties([=[ignored_with_reason]=] PROPERTIES DISABLED TRUE)")
if(NOT disabled STREQUAL want)
  message(FATAL_ERROR "Disabled: ${disabled}\nexpected only: ${want}\nin:\n${script}")
endif()
if(script MATCHES "WILL_FAIL")
  message(FATAL_ERROR "A test carries WILL_FAIL unasked:\n${script}")
endif()
message(STATUS "ignored_with_reason alone disabled")
